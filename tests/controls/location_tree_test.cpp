/*
 * Runs CWLocationTree against folders in a scratch data directory and checks that its items and
 * the location paths agree. Load has to follow Make, since the tree takes its items from the disk
 * at that moment, and item pointers are looked up after it. The tree keeps two separate marks: the
 * current item, from which SelectedLocationPath makes the path, and the drop highlight, which
 * ShowLocationPath moves. An empty path moves both.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <filesystem>

#include "config/cp1251.h"
#include "controls/CWLocationTree.h"
#include "frame/Windows.h"
#include "support/test_env.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;

// The tree is declared last and so destroyed first, while the scratch directory and the log
// capture still exist. Item takes UTF-8 texts, but paths given to the tree are in cp1251, which is
// what Path converts to.
class LocationTree : public ::testing::Test {
 protected:
  void Make(std::initializer_list<std::string> folders) {
    for (const std::string& f : folders) fs::create_directories(data.file("Locations/" + f));
  }
  void Load() { tree.LoadLocations(data.path()); }
  // The item the texts name from the root down ("Все" first).
  QTreeWidgetItem* Item(std::initializer_list<const char*> texts) {
    QTreeWidgetItem* item = nullptr;
    for (const char* t : texts) {
      QTreeWidgetItem* next = nullptr;
      const int n = item ? item->childCount() : tree.topLevelItemCount();
      // Stops at the first child with the text, so among equal names the later ones have to be
      // reached by index.
      for (int i = 0; i < n && !next; ++i) {
        QTreeWidgetItem* c = item ? item->child(i) : tree.topLevelItem(i);
        if (c->text(0) == QString::fromUtf8(t)) next = c;
      }
      if (!next) return nullptr;
      item = next;
    }
    return item;
  }
  std::string Path(const char* utf8) { return Cp(utf8); }
  test::ScratchDir data;
  test::Capture capture;
  CWLocationTree tree;
};

TEST_F(LocationTree, AnEmptyDataFolderGivesTheRootAlone) {
  Load();
  EXPECT_TRUE(fs::is_directory(data.file("Locations")));
  EXPECT_TRUE(fs::is_directory(data.file("pars")));
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(tree.root()->text(0), "Все");
  EXPECT_EQ(tree.root()->childCount(), 0);
  EXPECT_EQ(tree.SelectedLocationPath(), "\\");  // nothing selected
  tree.setCurrentItem(tree.root());
  EXPECT_EQ(tree.SelectedLocationPath(), Path("\\Все\\"));
}

TEST_F(LocationTree, SelectionGivesThePathAndThePathFindsTheItem) {
  Make({"Морозильник 1 (-80)/Полка 1/Коробка A1", "A/B"});
  Load();
  QTreeWidgetItem* box = Item({"Все", "Морозильник 1 (-80)", "Полка 1", "Коробка A1"});
  ASSERT_NE(box, nullptr);
  tree.setCurrentItem(box);
  const std::string path = tree.SelectedLocationPath();
  EXPECT_EQ(path, Path("\\Все\\Морозильник 1 (-80)\\Полка 1\\Коробка A1\\"));
  // The selection is moved away first, so that the highlight on box can come only from the path.
  tree.setCurrentItem(Item({"Все", "A", "B"}));
  tree.ShowLocationPath(path);
  EXPECT_EQ(tree.dropHighlight(), box);
  EXPECT_EQ(tree.currentItem(), Item({"Все", "A", "B"}));  // the selection stays apart
  EXPECT_TRUE(box->parent()->isExpanded());                // scrolled into view
}

TEST_F(LocationTree, ShowingAPathHighlightsAsFarAsItGoes) {
  Make({"A/B", "B"});
  Load();
  QTreeWidgetItem* a = Item({"Все", "A"});
  QTreeWidgetItem* b = Item({"Все", "A", "B"});
  QTreeWidgetItem* topB = Item({"Все", "B"});
  struct Case {
    std::string path;
    QTreeWidgetItem* highlighted;
  } cases[] = {
      {Path("\\Все\\A\\X\\"), a},         // X does not exist
      {Path("\\Все\\A\\B\\"), b},
      {"A\\B", topB},                      // A stands for the root
      {"\\Other\\A\\", a},                 // so does any first component
      {Path("\\Все\\a\\"), tree.root()},   // letter case counts
      {Path("\\Все\\"), tree.root()},
  };
  // The cases share one tree and follow each other, so the highlight has to move on from the item
  // of an earlier case.
  for (const Case& c : cases) {
    tree.ShowLocationPath(c.path);
    EXPECT_EQ(tree.dropHighlight(), c.highlighted) << Cp1251ToUtf8(c.path);
    EXPECT_EQ(tree.currentItem(), nullptr) << Cp1251ToUtf8(c.path);
  }
  // The highlight is drawn on one item at a time.
  tree.ShowLocationPath(Path("\\Все\\A\\"));
  EXPECT_TRUE(a->font(0).bold());
  EXPECT_FALSE(tree.root()->font(0).bold());
  EXPECT_NE(a->background(0), tree.root()->background(0));
  // A single backslash changes nothing; an empty path selects the root too.
  tree.ShowLocationPath("\\");
  EXPECT_EQ(tree.dropHighlight(), a);
  // The current item was null until now, so selecting the root counts as one change.
  QSignalSpy moved(&tree, &QTreeWidget::currentItemChanged);
  tree.ShowLocationPath("");
  EXPECT_EQ(tree.dropHighlight(), tree.root());
  EXPECT_EQ(tree.currentItem(), tree.root());
  EXPECT_EQ(moved.count(), 1);
}

TEST_F(LocationTree, NamesWithDotsAndBackslashesRoundTripOrStayOut) {
  Make({"Rack", "Rack.2", "v1.5", "Shelf\\1"});
  test::WriteFileBytes(data.file("Locations/Rack/Notes.txt"), "");
  Load();
  ASSERT_EQ(tree.root()->childCount(), 2);  // Rack for each entry; v1.5 names no v1; Shelf\1 left out
  EXPECT_EQ(tree.root()->child(0)->text(0), "Rack");
  EXPECT_EQ(tree.root()->child(1)->text(0), "Rack");
  // Notes.txt gives no child because Rack holds no entry named Notes.
  EXPECT_EQ(tree.root()->child(0)->childCount(), 0);
  // Both items give the same path, so a selection of the second comes back as a highlight on the
  // first.
  tree.setCurrentItem(tree.root()->child(1));
  tree.ShowLocationPath(tree.SelectedLocationPath());
  EXPECT_EQ(tree.dropHighlight(), tree.root()->child(0));  // the first of equal names
}

TEST_F(LocationTree, LoadingAgainReplacesTheItems) {
  Make({"A"});
  Load();
  tree.ShowLocationPath(Path("\\Все\\A\\"));
  Make({"B"});
  Load();
  EXPECT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(tree.root()->childCount(), 2);
  // The highlighted item went with the old items, although a new A was loaded; a kept pointer
  // would refer to an item that no longer exists.
  EXPECT_EQ(tree.dropHighlight(), nullptr);
}

}  // namespace
}  // namespace kovra
