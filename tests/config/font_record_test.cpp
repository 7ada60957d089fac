/*
 * Pins down how a FontRecord looks as 60 bytes and how the file functions treat odd input. Fields
 * are set by hand and compared with literal bytes, then random bytes go from file to record to
 * file and must come back unchanged. Short, long and missing files are read over a filled record
 * to show which bytes get replaced.
 */
#include "config/font_record.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "config/cp1251.h"
#include "support/test_env.h"

namespace kovra {
namespace {

using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteFileBytes;

// Takes the length from the array, so zero bytes inside the record stay in the string.
std::string AsString(const std::array<uint8_t, kFontRecordSize>& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

TEST(FontRecord, FieldsAtTheirOffsetsLittleEndian) {
  FontRecord r;
  r.height = -13;
  // Four different bytes reveal the order: the low byte 0x04 must come first, at offset 4.
  r.width = 0x01020304;
  r.escapement = 900;
  r.orientation = -1;
  r.weight = 700;
  r.italic = 1;
  r.underline = 2;
  r.strikeOut = 3;
  r.charSet = kCyrillicCharset;
  r.outPrecision = 5;
  r.clipPrecision = 6;
  r.quality = 7;
  r.pitchAndFamily = 0x22;
  r.SetFaceName(Cp("Шрифт"));
  const std::string b = AsString(FontRecordBytes(r));
  ASSERT_EQ(b.size(), 60u);
  EXPECT_EQ(b.substr(0, 4), std::string("\xF3\xFF\xFF\xFF", 4));
  EXPECT_EQ(b.substr(4, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(b.substr(8, 4), std::string("\x84\x03\x00\x00", 4));
  EXPECT_EQ(b.substr(12, 4), std::string("\xFF\xFF\xFF\xFF", 4));
  EXPECT_EQ(b.substr(16, 4), std::string("\xBC\x02\x00\x00", 4));
  EXPECT_EQ(b.substr(20, 8), std::string("\x01\x02\x03\xCC\x05\x06\x07\x22", 8));
  // Five one-byte letters and 27 zeros fill the 32 bytes from offset 28 to 59.
  EXPECT_EQ(b.substr(28), Cp("Шрифт") + std::string(27, '\0'));

  FontRecord back;
  EXPECT_EQ(ReadFontRecord(b, back), 60u);
  EXPECT_EQ(back, r);
  EXPECT_EQ(back.FaceName(), Cp("Шрифт"));
}

TEST(FontRecord, FileToRecordToFileByteForByte) {
  ScratchDir dir;
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::string bytes(60, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    // The 32 counts the literal's own closing NUL. Text after the first NUL must survive too, so
    // reading or writing may not tidy the name buffer.
    if (round == 0) bytes.replace(28, 32, std::string("Arial\0garbage after the name\0\0\0", 32));
    WriteFileBytes(dir.file("in.bin"), bytes);
    FontRecord r;
    ASSERT_EQ(ReadFontRecordFile(dir.file("in.bin"), r), 60);
    ASSERT_EQ(WriteFontRecordFile(dir.file("out.bin"), r), FontWriteResult::kOk);
    EXPECT_EQ(ReadFileBytes(dir.file("out.bin")), bytes) << round;
  }
}

TEST(FontRecord, ShortOrLongFilesAndMissingFiles) {
  ScratchDir dir;
  FontRecord base;
  base.height = -16;
  base.weight = 400;
  base.charSet = kCyrillicCharset;
  base.SetFaceName("Courier");

  struct Case { std::string data; long read; } cases[] = {
      {"", 0}, {std::string("\x0A\x00\x00", 3), 3}, {std::string(20, '\x01'), 20},
      {std::string(75, 'x'), 60},  // only the first record counts
  };
  for (auto& c : cases) {
    WriteFileBytes(dir.file("f.bin"), c.data);
    FontRecord r = base;
    EXPECT_EQ(ReadFontRecordFile(dir.file("f.bin"), r), c.read) << c.data.size();
    std::string expected = AsString(FontRecordBytes(base));
    // Bytes past the end of the file keep their old values: with three bytes read, height -16 (F0
    // FF FF FF) becomes 0A 00 00 FF.
    expected.replace(0, c.read, c.data.substr(0, c.read));
    EXPECT_EQ(AsString(FontRecordBytes(r)), expected) << c.data.size();
  }
  FontRecord r = base;
  EXPECT_EQ(ReadFontRecordFile(dir.file("none.bin"), r), -1);
  EXPECT_EQ(r, base);
}

TEST(FontRecord, WriteFailures) {
  ScratchDir dir;
  FontRecord r;
  EXPECT_EQ(WriteFontRecordFile(dir.file("missing/DefaultLogFont.bin"), r),
            FontWriteResult::kCannotOpen);
  // On Linux /dev/full opens normally and then refuses writes for lack of space, which separates
  // this result from kCannotOpen.
  EXPECT_EQ(WriteFontRecordFile("/dev/full", r), FontWriteResult::kNothingWritten);
}

TEST(FontRecord, FaceNames) {
  FontRecord r;
  r.SetFaceName(std::string(40, 'a'));
  EXPECT_EQ(r.FaceName(), std::string(31, 'a'));
  EXPECT_EQ(r.faceName[31], '\0');
  r.faceName.fill('b');  // no NUL at all, as a damaged file may hold
  EXPECT_EQ(r.FaceName(), std::string(32, 'b'));
  r.SetFaceName("");
  EXPECT_EQ(r.FaceName(), "");
}

}  // namespace
}  // namespace kovra
