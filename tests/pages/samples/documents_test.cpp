/*
 * Checks the document store, which keeps attached files in one folder per owner, together with the
 * provisional IDs that name a new patient's folder and the Russian plural forms. LoadDocuments
 * comes first: it creates the folder if needed, reads its files into the store and ties the store
 * to it. Adding, extracting and deleting then work on that list and the disk together, so the
 * tests check both.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "config/cp1251.h"
#include "pages/shared/document_store.h"
#include "pages/shared/plural_text.h"
#include "support/test_env.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteFileBytes;

TEST(ProvisionalID, FromTheLocalClock) {
  // Both expected values follow from ((year - 2000) * 12 + month) * 32 + day, taken as days, plus
  // the time of day in milliseconds, modulo 2^31. Here that is 147 * 32 + 5 = 4709 days and
  // 50829250 ms, together 406908429250, which leaves 1034019778. The sum needs 64 bits before the
  // reduction.
  EXPECT_EQ(ProvisionalIdFrom(2012, 3, 5, 14, 7, 9, 250), 1034019778);
  EXPECT_EQ(ProvisionalIdFrom(2099, 12, 31, 23, 59, 59, 999), int64_t{3320524799999} % 2147483648);
  const int32_t now = ProvisionalID();
  EXPECT_GT(now, 0);
}

TEST(PluralText, RussianForms) {
  struct Case {
    int n;
    const char* text;
  } cases[] = {{0, "0 значений"},  {1, "1 значение"},   {2, "2 значения"},   {4, "4 значения"},
               {5, "5 значений"},  {11, "11 значений"}, {12, "12 значений"}, {14, "14 значений"},
               {21, "21 значение"}, {22, "22 значения"}, {111, "111 значений"}, {199, "199 значений"},
               {200, "200 значений"}, {1001, "1001 значение"}, {-2, "-2 значения"}};
  // The last two digits decide before the last one: 111 ends in 11 and takes "значений", while 21
  // and 1001 take "значение". The sign plays no part, so -2 goes like 2.
  for (const Case& c : cases) EXPECT_EQ(PluralText(c.n, "значение", "значения", "значений"), c.text);
}

class Documents : public ::testing::Test {
 protected:
  std::string Source(const std::string& name, const std::string& bytes) {
    const std::string p = src.file(name);
    WriteFileBytes(p, bytes);
    return p;
  }
  ScratchDir data, src;
  DocumentStore store;
  std::string folder() const { return data.file("AddFiles/N1034019778"); }
};

TEST_F(Documents, AddingTwiceKeepsBothUnderUniqueNames) {
  ASSERT_TRUE(EnsurePatientDocumentsRoot(data.path()));
  EXPECT_EQ(NewPatientDocumentsFolder(data.path(), 1034019778), folder());
  LoadDocuments(store, folder());
  EXPECT_TRUE(fs::is_directory(folder()));
  const std::string a = Source("a.txt", "first");
  EXPECT_EQ(AddDocument(store, a).name, "a.txt");
  // Rewriting the source between the two adds shows that the first was a real copy: a.txt must
  // still say "first".
  WriteFileBytes(a, "second");
  EXPECT_EQ(AddDocument(store, a).name, "a.txt_1");
  EXPECT_EQ(ReadFileBytes(folder() + "/a.txt"), "first");
  EXPECT_EQ(ReadFileBytes(folder() + "/a.txt_1"), "second");
  EXPECT_EQ(store.Names(), (std::vector<std::string>{"a.txt", "a.txt_1"}));
}

// A unique name must be free on disk too (a file may have appeared since the
// list was read), and the counting goes on after _99: nothing is replaced.
TEST_F(Documents, ANewDocumentNeverReplacesAnother) {
  // Loaded while the folder is empty, so the store knows none of the files written next. Only a
  // look at the disk can show that f and f_1 to f_99 are taken, which makes f_100 the first free
  // name.
  LoadDocuments(store, data.file("f"));
  const std::string f = Source("f", "new");
  WriteFileBytes(data.file("f/f"), "old 0");
  for (int k = 1; k <= 99; ++k) WriteFileBytes(data.file("f/f_" + std::to_string(k)), "old " + std::to_string(k));
  DocumentResult r = AddDocument(store, f);
  EXPECT_EQ(r.name, "f_100");
  EXPECT_EQ(ReadFileBytes(data.file("f/f_99")), "old 99");
  EXPECT_EQ(ReadFileBytes(data.file("f/f_100")), "new");
  LoadDocuments(store, data.file("f"));
  EXPECT_EQ(store.count(), 101);  // every file listed, none cut at a limit
}

TEST_F(Documents, AFailedCopyIsReportedAndNotListed) {
  LoadDocuments(store, data.file("g"));
  DocumentResult gone = AddDocument(store, src.file("vanished.txt"));
  EXPECT_FALSE(gone.ok());
  EXPECT_TRUE(store.documents.empty());
  if (geteuid() != 0) {  // root writes anywhere
    chmod(data.file("g").c_str(), 0500);
    DocumentResult refused = AddDocument(store, Source("b.txt", "x"));
    // Write permission is restored before the checks, so the rest of the test and the cleanup of
    // the scratch folder can use it again.
    chmod(data.file("g").c_str(), 0700);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(store.documents.empty());
  }
  // A name cp1251 cannot hold is refused with the reason.
  DocumentResult chinese = AddDocument(store, Source("\xe4\xb8\xad.txt", "x"));
  EXPECT_FALSE(chinese.ok());
  EXPECT_NE(chinese.problem.find("Windows-1251"), std::string::npos);
  EXPECT_TRUE(store.documents.empty());
}

TEST_F(Documents, CyrillicNamesCrossAsCp1251) {
  LoadDocuments(store, data.file("h"));
  const std::string utf8 = "Анализ крови.txt";
  EXPECT_EQ(AddDocument(store, Source(utf8, "x")).name, Cp(utf8));
  EXPECT_TRUE(fs::exists(data.file("h/" + utf8)));  // on disk in UTF-8
  // The byte 0xC0 cannot occur in UTF-8. PathOf has to lead back to the raw name on disk, not to a
  // converted one, or the read below would find no file.
  WriteFileBytes(data.file("h/\xc0.txt"), "windows");  // not UTF-8: read as cp1251
  LoadDocuments(store, data.file("h"));
  EXPECT_EQ(store.Names(), (std::vector<std::string>{"\xc0.txt", Cp(utf8)}));
  EXPECT_EQ(ReadFileBytes(store.PathOf(0)), "windows");
}

// On a case-sensitive file system a.txt and A.txt are two documents.
TEST_F(Documents, DeleteTakesTheExactEntryFirst) {
  fs::create_directory(data.file("d"));
  WriteFileBytes(data.file("d/A.txt"), "upper");
  WriteFileBytes(data.file("d/a.txt"), "lower");
  WriteFileBytes(data.file("d/b.txt"), "b");
  fs::create_directory(data.file("d/sub"));
  LoadDocuments(store, data.file("d"));
  EXPECT_EQ(store.Names(), (std::vector<std::string>{"A.txt", "a.txt", "b.txt"}));  // no folder
  EXPECT_EQ(DeleteDocument(store, "a.txt"), DeleteResult::kDeleted);
  EXPECT_EQ(store.Names(), (std::vector<std::string>{"A.txt", "b.txt"}));
  EXPECT_TRUE(fs::exists(data.file("d/A.txt")));
  // With no exact match, the name is compared without regard to case.
  EXPECT_EQ(DeleteDocument(store, "B.TXT"), DeleteResult::kDeleted);  // letter case alone
  EXPECT_FALSE(fs::exists(data.file("d/b.txt")));
  EXPECT_EQ(DeleteDocument(store, "c.txt"), DeleteResult::kNotListed);

  ASSERT_TRUE(DeleteAllDocuments(store));
  EXPECT_TRUE(fs::exists(data.file("d")));  // the sub-folder keeps it
  fs::remove(data.file("d/sub"));
  // Read again because the store must reflect the folder as it is now; with no sub-folder left,
  // deleting the documents removes the folder too.
  LoadDocuments(store, data.file("d"));
  DeleteAllDocuments(store);
  EXPECT_FALSE(fs::exists(data.file("d")));
}

TEST_F(Documents, ExtractCopiesOverAnExistingFile) {
  LoadDocuments(store, data.file("e"));
  AddDocument(store, Source("r.txt", "report"));
  WriteFileBytes(src.file("out.txt"), "old");
  EXPECT_TRUE(ExtractDocument(store, "R.TXT", src.file("out.txt")).ok());
  EXPECT_EQ(ReadFileBytes(src.file("out.txt")), "report");
  // Missing parent folders are not created for the target; the extract fails instead.
  EXPECT_FALSE(ExtractDocument(store, "r.txt", src.file("no/such/dir/x")).ok());
}

// A new patient's folder takes its ID's name; when that folder is there
// already, the files move in under unique names and nothing is lost.
TEST_F(Documents, MovingANewPatientsDocuments) {
  const std::string n = data.file("N1"), id = data.file("42");
  fs::create_directory(n);
  WriteFileBytes(n + "/a.txt", "new a");
  EXPECT_EQ(MoveDocuments(n, id), "");
  EXPECT_EQ(ReadFileBytes(id + "/a.txt"), "new a");
  EXPECT_FALSE(fs::exists(n));

  fs::create_directory(n);
  WriteFileBytes(n + "/a.txt", "newer a");
  WriteFileBytes(n + "/b.txt", "b");
  // The target exists this time, so the files are moved one by one: a.txt is taken and becomes
  // a.txt_1, b.txt keeps its name, and the emptied source folder goes. An empty string means
  // success.
  EXPECT_EQ(MoveDocuments(n, id), "");
  EXPECT_EQ(ReadFileBytes(id + "/a.txt"), "new a");
  EXPECT_EQ(ReadFileBytes(id + "/a.txt_1"), "newer a");
  EXPECT_EQ(ReadFileBytes(id + "/b.txt"), "b");
  EXPECT_FALSE(fs::exists(n));
  EXPECT_EQ(MoveDocuments(data.file("none"), id), "");  // nothing attached: nothing to do
}

}  // namespace
}  // namespace kovra
