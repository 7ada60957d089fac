/*
 * Checks how a folder on disk becomes the tree of locations, and how a location is written as a
 * path and read back. The folder tests make entries in a scratch directory, read them with
 * ReadLocationFolder and mostly compare the result as one line of text; captured log lines show
 * what could not be read or held. The path tests work on texts alone: LocationPathOf joins the
 * texts from the root down, and StepsOfLocationPath turns a path into an action and the names to
 * walk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "config/cp1251.h"
#include "controls/location_paths.h"
#include "support/test_env.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;

// Readable failures: a tree as one line, "A[B] C".
std::string Shape(const std::vector<LocationNode>& nodes) {
  std::string s;
  for (const LocationNode& n : nodes) {
    if (!s.empty()) s += " ";
    s += Cp1251ToUtf8(n.name);
    // An empty folder and a file look the same here, as neither has children.
    if (!n.children.empty()) s += "[" + Shape(n.children) + "]";
  }
  return s;
}

class LocationFolder : public ::testing::Test {
 protected:
  // Entries ending in "/" are folders, the others files (names as on disk).
  void Make(std::initializer_list<std::string> entries) {
    for (const std::string& e : entries) {
      if (e.back() == '/') fs::create_directories(dir.file(e));
      else test::WriteFileBytes(dir.file(e), "");
    }
  }
  std::string Read() { return Shape(ReadLocationFolder(dir.path())); }
  test::ScratchDir dir;
  test::Capture capture;
};

TEST_F(LocationFolder, FoldersGiveItemsWithChildrenAndFilesItemsWithout) {
  EXPECT_EQ(Read(), "");
  Make({"A/", "A/B/", "C"});
  EXPECT_EQ(Read(), "A[B] C");
  EXPECT_TRUE(capture.LogLines().empty());
}

// An entry is shown under the name before its last full stop, and only when
// an entry of exactly that name exists: then once for each of the two.
TEST_F(LocationFolder, DisplayNamesAndTheirExistence) {
  Make({"Notes.txt", "Rack.2/", "Rack.2/Inside/", "Полка 1.5/", ".hidden/", ".bashrc"});
  // Notes.txt would be shown as Notes, which does not exist yet, so it is left out, and likewise
  // Rack.2 and Полка 1.5. Entries starting with a full stop stay out as well, though their shown
  // name is their own.
  EXPECT_EQ(Read(), "");
  Make({"Rack/", "Rack/Box/", "Notes", "Полка 1/"});
  // Rack.2 is shown as Rack with the content of Rack: the children come from the folder of the
  // shown name, so Box appears twice and Inside nowhere.
  EXPECT_EQ(Read(), "Notes Notes Rack[Box] Rack[Box] Полка 1 Полка 1");
  struct Case { const char* entry; const char* shown; } cases[] = {
      {"Box", "Box"}, {"Box.txt", "Box"}, {"a.b.c", "a.b"}, {".profile", ".profile"}, {"Box.", "Box"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LocationDisplayName(c.entry), c.shown) << c.entry;
}

TEST_F(LocationFolder, SiblingsSortedIgnoringLetterCase) {
  Make({"b/", "A/", "c", "Б/", "а/", "B/", "Ящик/", "ящик 2/"});
  EXPECT_EQ(Read(), "A B b c а Б Ящик ящик 2");  // equal but for case: bytes decide
}

TEST_F(LocationFolder, SymbolicLinksAreShownButNeverFollowed) {
  Make({"A/", "A/B/"});
  // The link points back to the scratch directory, so following it would lead into A again without
  // end.
  fs::create_directory_symlink("..", dir.file("A/loop"));
  fs::create_directory_symlink(dir.file("A"), dir.file("Link"));
  // The target does not exist, so testing the target instead of the link itself would drop this
  // entry.
  fs::create_symlink(dir.file("missing"), dir.file("Dangling"));
  EXPECT_EQ(Read(), "A[B loop] Dangling Link");
}

TEST_F(LocationFolder, NamesFromOtherSystemsAndNamesThatCannotBeShown) {
  const std::string cp1251Box = Cp("Коробка");  // copied from a Windows disk: not UTF-8
  Make({cp1251Box + "/", "Box ✓/", "A\\B/", "Морозильник (-80)/"});
  const std::vector<LocationNode> nodes = ReadLocationFolder(dir.path());
  // Two of the four entries are left out: the check mark has no cp1251 code, and a backslash in a
  // name would be taken for a path separator.
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].name, cp1251Box);
  EXPECT_EQ(nodes[1].name, Cp("Морозильник (-80)"));
  std::vector<std::string> log = capture.LogLines();
  // A directory is listed in no fixed order, so neither are the log lines.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"Location name cannot be held in cp1251: " + dir.file("Box ✓"),
                                           "Location name holds a backslash: " + dir.file("A\\B")}));
}

TEST_F(LocationFolder, AMissingFolderHasNoItemsAndIsLogged) {
  EXPECT_TRUE(ReadLocationFolder(dir.file("missing")).empty());
  EXPECT_EQ(capture.LogLines(), std::vector<std::string>{"Cannot read location folder: " + dir.file("missing")});
}

TEST_F(LocationFolder, AnUnreadableFolderIsAnItemWithoutChildren) {
  Make({"Locked/", "Locked/Inside/", "Open/"});
  fs::permissions(dir.file("Locked"), fs::perms::none);
  // Permissions do not hold back root, so the reading is done without privileges; otherwise Inside
  // would appear in a run started by root.
  EXPECT_EQ(test::AsUnprivileged({dir.path(), capture.dir().path()}, [&] { return Read(); }), "Locked Open");
  // Removing the folder's content needs access to it again.
  fs::permissions(dir.file("Locked"), fs::perms::owner_all);
  EXPECT_EQ(capture.LogLines(), std::vector<std::string>{"Cannot read location folder: " + dir.file("Locked")});
}

TEST_F(LocationFolder, EnsureMakesLocationsAndPars) {
  EXPECT_TRUE(EnsureLocationFolders(dir.path()));
  EXPECT_TRUE(fs::is_directory(dir.file("Locations")));
  EXPECT_TRUE(fs::is_directory(dir.file("pars")));
  EXPECT_EQ(LocationsFolder(dir.path()), dir.file("Locations"));
  test::WriteFileBytes(dir.file("plain"), "");
  EXPECT_FALSE(EnsureLocationFolders(dir.file("plain")));
}

TEST(LocationPaths, PathOfTheTextsFromTheRoot) {
  const std::string all = Cp("Все");
  EXPECT_EQ(kLocationRootText, all);
  EXPECT_EQ(LocationPathOf({}), "\\");
  EXPECT_EQ(LocationPathOf({all}), "\\" + all + "\\");
  EXPECT_EQ(LocationPathOf({all, "A", "B"}), "\\" + all + "\\A\\B\\");
}

TEST(LocationPaths, StepsOfAPath) {
  using S = LocationSteps;
  const std::string all = Cp("Все");
  // An empty path selects the root, a single backslash does nothing, and the others walk from the
  // root by the names after the first component. Empty components are dropped, so two backslashes
  // alone give a walk without names, which ends at the root.
  struct Case {
    std::string path;
    S steps;
  } cases[] = {
      {"", {S::kSelectRoot, {}}},
      {"\\", {S::kNothing, {}}},
      {"\\" + all + "\\", {S::kWalk, {}}},
      {"\\" + all + "\\A\\X\\", {S::kWalk, {"A", "X"}}},
      {"A\\B", {S::kWalk, {"B"}}},  // the first component stands for the root, whatever it says
      {"\\\\", {S::kWalk, {}}},
      {"\\" + all + "\\\\A\\", {S::kWalk, {"A"}}},
      {"\\" + all + "\\a b.c\\" + Cp("Коробка") + "\\", {S::kWalk, {"a b.c", Cp("Коробка")}}},
  };
  for (const Case& c : cases) EXPECT_EQ(StepsOfLocationPath(c.path), c.steps) << Cp1251ToUtf8(c.path);
}

}  // namespace
}  // namespace kovra
