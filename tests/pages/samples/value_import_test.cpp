/*
 * Checks how text becomes result numbers and how a small text file is written to a folder. Tables
 * of input and expected numbers drive three readers: one for clipboard text, one for a single
 * typed value and one for a stream of words. The two that fill slots stop at the first text they
 * cannot accept, keep the numbers before it and return their count, but they treat commas, -172459
 * and the slot after the last number differently. The other tests cover the choice of temporary
 * folder and the cases where the file writer must refuse, using real files in scratch folders.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "config/cp1251.h"
#include "pages/shared/value_import.h"
#include "support/test_env.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;
using Slots = std::array<double, kResultCount>;

Slots Filled(double v) {
  Slots s;
  s.fill(v);
  return s;
}

// The fraction .25 is exact in a double, so results can be compared with EXPECT_EQ. Numbers(0, 2,
// " ") gives "0.25 1.25 ", with a separator after the last number too.
std::string Numbers(int from, int count, const char* separator) {
  std::string text;
  for (int i = from; i < from + count; ++i) text += std::to_string(i) + ".25" + separator;
  return text;
}

// Every comma counts as a decimal point here, so "1,2,3" is read as 1.2 and then .3. The
// byte-order mark is a separate literal because a hex escape swallows all hex digits after it, and
// the 4 would join \xBF.
TEST(ClipboardValues, TextsAsNumbers) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<double> values;  // the slots read, in order
  } cases[] = {
      {"tab, line end, decimal commas", "1,5\t2,5\n3", {1.5, 2.5, 3}},
      {"1,2,3 is 1.2.3", "1,2,3", {1.2, 0.3}},
      {"a semicolon stops", "5;6", {5}},
      {"empty", "", {}},
      {"only blanks", " \t\r\n ", {}},
      {"CR LF lines and signs", "-1.5\r\n+2e3\r\n.5\r\n7.\r\n", {-1.5, 2000, 0.5, 7}},
      {"text between numbers stops", "1 2 abc 3", {1, 2}},
      {"a header stops at once", "Результат\n1\n2", {}},
      {"-172459 in the middle stops", "1 2 -172459 4", {1, 2}},
      {"-172459.0 too", "1 -172459.0 4", {1}},
      {"NaN", "1 nan 2", {1}},
      {"infinity", "1 inf 2", {1}},
      {"-infinity", "1 -INF", {1}},
      {"Windows' infinity", "1 1.#INF 2", {1}},
      {"hexadecimal", "1 0x1A 2", {1}},
      {"number glued to a word", "1 12mg 3", {1}},
      {"number glued to a Cyrillic word", "1 12мг 3", {1}},
      {"beyond the range of a double", "1 1e309 2", {1}},
      {"tiny becomes 0 as strtod makes it", "1e-400", {0}},
      {"largest magnitudes", "1e300 -1e300 1.7976931348623157e308", {1e300, -1e300, 1.7976931348623157e308}},
      {"full precision", "0.123456789 12345678.9", {0.123456789, 12345678.9}},
      {"byte-order mark", "\xEF\xBB\xBF" "4 5", {4, 5}},
      {"a mark elsewhere stops", "4 \xEF\xBB\xBF" "5", {4}},
      {"exponent with a comma", "2,5e-3", {0.0025}},
  };
  for (const Case& c : cases) {
    // -2e30 differs from NO_VALUE, so the checks below can tell a slot the parser wrote from one
    // it left alone.
    Slots s = Filled(-2e30);
    const int n = ParseClipboardValues(c.text, s);
    // This must be an ASSERT, since a wrong n would make the index below point at the wrong slot
    // or outside the array.
    ASSERT_EQ(n, static_cast<int>(c.values.size())) << c.name;
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(s[i], c.values[i]) << c.name << " slot " << i;
    // The parser closes the list with NO_VALUE and leaves later slots alone. For "5;6" n is 1, so
    // s[0] is 5, s[1] is NO_VALUE and s[2] is still -2e30. The check needs n below 200, which
    // holds for these rows.
    EXPECT_EQ(s[static_cast<size_t>(n)], NO_VALUE) << c.name;
    for (size_t i = static_cast<size_t>(n) + 1; i < s.size(); ++i) ASSERT_EQ(s[i], -2e30) << c.name << " slot " << i;
  }
}

TEST(ClipboardValues, TwoHundredAtMostAndTheWholeTextRead) {
  Slots s = Filled(-2e30);
  // With 200 numbers the array is full and no slot remains for the closing NO_VALUE.
  EXPECT_EQ(ParseClipboardValues(Numbers(0, 250, "\r\n"), s), 200);
  EXPECT_EQ(s[0], 0.25);
  EXPECT_EQ(s[199], 199.25);

  // Long texts are not cut: a number across byte 10,239 is read whole.
  std::string text(10235, ' ');
  // The number takes offsets 10,235 to 10,243, so a text cut after 10,239 bytes would yield 1234
  // instead.
  text += "1234567.5 8";
  ASSERT_GT(text.size(), 10240u);
  s = Filled(-2e30);
  EXPECT_EQ(ParseClipboardValues(text, s), 2);
  EXPECT_EQ(s[0], 1234567.5);
  EXPECT_EQ(s[1], 8);
}

// Only one value is returned, and nullopt stands for blank, malformed or overflowing text. The
// last two rows fix the length limit: kMaxValueToken characters are accepted, one more is not.
TEST(ValueText, TypedOrReadFromAFile) {
  struct Case {
    std::string text;
    std::optional<double> value;
  } cases[] = {
      {"7,5", 7.5},          {"7.5", 7.5},        {" 3 ", 3},      {"1,5,5", 1.5},   {"1e3", 1000},
      {"-0,25", -0.25},      {"", std::nullopt},  {"  ", std::nullopt},  {"x", std::nullopt},
      {"abc", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"0x10", std::nullopt},
      {"12abc", std::nullopt}, {"1e400", std::nullopt}, {"-", std::nullopt}, {",", std::nullopt},
      {std::string(kMaxValueToken - 1, '0') + "7", 7}, {std::string(kMaxValueToken, '0') + "7", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadValueText(c.text), c.value) << "'" << c.text.substr(0, 20) << "'";
}

// Only the first comma of a word is a decimal point, so "1,5,5" gives 1.5 and its tail is dropped.
// Rows with NUL bytes pass an explicit length, because a string built from the bare literal would
// end at the first NUL.
TEST(ValueFile, WordsAsNumbers) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<double> values;
  } cases[] = {
      {"lines 7, 8,5 and x", "7\n8,5\nx\n9", {7, 8.5}},
      {"only the first comma", "1,5,5 2", {1.5, 2}},
      {"CR LF", "1\r\n2,25\r\n3\r\n", {1, 2.25, 3}},
      {"byte-order mark", "\xEF\xBB\xBF" "4\n5", {4, 5}},
      {"a lone mark byte is a word", "\xEF 5", {}},
      {"empty", "", {}},
      {"binary", std::string("\x00\x01\x02\xFF 5", 6), {}},
      {"NUL inside a word", std::string("5\x00" "6 7", 5), {}},
      {"a word of 1023 characters", std::string(1022, '0') + "9 1", {9, 1}},
      {"a word of 1024 characters", std::string(1023, '0') + "9 1", {}},
      {"-172459 is a value here", "1 -172459 2", {1, NO_VALUE, 2}},
      {"large magnitudes", "1e300 -1e300", {1e300, -1e300}},
      {"hexadecimal", "1 0x1A", {1}},
  };
  for (const Case& c : cases) {
    Slots res = Filled(NO_VALUE);
    std::istringstream in(c.bytes);
    const int n = ReadValueFile(in, res);
    ASSERT_EQ(n, static_cast<int>(c.values.size())) << c.name;
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(res[i], c.values[i]) << c.name << " slot " << i;
    for (size_t i = c.values.size(); i < res.size(); ++i) ASSERT_EQ(res[i], NO_VALUE) << c.name;
  }
}

TEST(ValueFile, StopsAtTwoHundredAndKeepsWhatItDidNotRead) {
  Slots res = Filled(NO_VALUE);
  std::istringstream all(Numbers(0, 210, " "));
  EXPECT_EQ(ReadValueFile(all, res), 200);
  EXPECT_EQ(res[199], 199.25);

  // 42 shows that, unlike the clipboard parser, this reader writes no closing NO_VALUE.
  res = Filled(42);
  std::istringstream some("1 2 3");
  EXPECT_EQ(ReadValueFile(some, res), 3);
  EXPECT_EQ(res[3], 42);  // slots from the first not read keep their values
}

TEST(ValueFile, AnEndlessWordIsRefusedWithoutReadingItAll) {
  // A stream that never ends (as /dev/zero would be): the word is refused
  // once it is longer than any number.
  struct Zeros : std::streambuf {
    // The buffer holds one character, so each read past it comes back here and gets another NUL.
    // NUL is not white space, so the word has no end; the character is static because the stream
    // keeps pointers to it.
    int_type underflow() override {
      static char zero = '\0';
      setg(&zero, &zero, &zero + 1);
      return 0;
    }
  } zeros;
  std::istream in(&zeros);
  Slots res = Filled(NO_VALUE);
  EXPECT_EQ(ReadValueFile(in, res), 0);
}

TEST(TempFolder, FromTempElseTmp) {
  const char* saved = std::getenv("TEMP");
  // The text is copied because the setenv calls below may invalidate the pointer from getenv.
  std::string keep = saved ? saved : "";
  setenv("TEMP", "/some/where", 1);
  EXPECT_EQ(TempFolder(), "/some/where");
  setenv("TEMP", "", 1);
  EXPECT_EQ(TempFolder(), "/tmp");
  unsetenv("TEMP");
  EXPECT_EQ(TempFolder(), "/tmp");
  // If TEMP was not set at the start, the unsetenv above has already restored that state.
  if (saved) setenv("TEMP", keep.c_str(), 1);
}

// Each test gets its own fixture object; elsewhere holds the files that links in dir point to.
class ClipFile : public ::testing::Test {
 protected:
  test::ScratchDir dir, elsewhere;
  std::string clip() const { return dir.file("clip.txt"); }
  const std::string text = Cp("Анализ не реализован");
};

TEST_F(ClipFile, WrittenCreatedOrReplaced) {
  // Twenty characters make 20 bytes in CP1251; the same text in UTF-8 would take 38.
  ASSERT_EQ(text.size(), 20u);
  EXPECT_TRUE(WriteClipFile(dir.path(), text));
  EXPECT_EQ(test::ReadFileBytes(clip()), text);
  // The old contents are longer than the new, so a write without truncation would leave a tail.
  test::WriteFileBytes(clip(), "an older and much longer text of the file");
  EXPECT_TRUE(WriteClipFile(dir.path(), text));
  EXPECT_EQ(test::ReadFileBytes(clip()), text);
}

TEST_F(ClipFile, NeverWritesThroughWhatSomeoneElsePlacedThere) {
  const std::string target = elsewhere.file("precious");
  struct Case {
    const char* name;
    std::function<void()> place;
  } cases[] = {
      {"symbolic link to a file", [&] { fs::create_symlink(target, clip()); }},
      {"dangling symbolic link", [&] { fs::create_symlink(elsewhere.file("new"), clip()); }},
      {"hard link", [&] { fs::create_hard_link(target, clip()); }},
      {"FIFO", [&] { ASSERT_EQ(mkfifo(clip().c_str(), 0600), 0); }},
      {"folder", [&] { fs::create_directory(clip()); }},
  };
  for (const Case& c : cases) {
    test::WriteFileBytes(target, "keep me");
    // remove_all deletes a link itself and not its target, so the file in elsewhere survives.
    fs::remove_all(clip());
    c.place();
    EXPECT_FALSE(WriteClipFile(dir.path(), text)) << c.name;
    EXPECT_EQ(test::ReadFileBytes(target), "keep me") << c.name;
    // Opening the dangling link with creation allowed would make this file.
    EXPECT_FALSE(fs::exists(elsewhere.file("new"))) << c.name;
    fs::remove_all(clip());
  }
}

TEST_F(ClipFile, AnotherUsersFileIsLeftAlone) {
  // Root is not held back by permission bits, so the refusal expected below has to come from
  // something else, such as the file's owner.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  test::WriteFileBytes(clip(), "theirs");
  ASSERT_EQ(chown(clip().c_str(), 65534, 65534), 0);
  EXPECT_FALSE(WriteClipFile(dir.path(), text));
  EXPECT_EQ(test::ReadFileBytes(clip()), "theirs");
}

TEST_F(ClipFile, AFolderThatCannotBeWrittenIsNoFailureOfTheProgram) {
  // The failure must come back as false; an exception would fail the test.
  EXPECT_FALSE(WriteClipFile(dir.file("missing"), text));
}

}  // namespace
}  // namespace kovra
