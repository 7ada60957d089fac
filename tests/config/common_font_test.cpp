/*
 * Checks the conversion between stored font records and QFont, the substitutes taken when a stored
 * face is not installed, and the messages sent when a font cannot be set as asked. Each case
 * builds a record, passes it to the font functions and reads the outcome from the returned font,
 * the painter or the collected messages. The message counts outlive a single call, so the fixture
 * resets them and installs its hook before each test. The cases rely on a running QApplication and
 * on installed DejaVu and Liberation families.
 */
#include "config/CommonFont.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include "config/cp1251.h"

namespace kovra {
namespace {

class CommonFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFontMessageCounts();
    SetFontMessageHook([this](const QString& text) { messages.push_back(text); });
  }
  // The hook captures this fixture, so it must be gone before the fixture is destroyed; a later
  // report would write into a dead vector.
  void TearDown() override { SetFontMessageHook(nullptr); }
  std::vector<QString> messages;
};

// The sign of height matters: -20 asks for a pixel size of 20, while 16 asks for a font whose
// whole line is about 16 pixels high.
FontRecord Record(const char* face, int32_t height, uint8_t charSet = kCyrillicCharset) {
  FontRecord r;
  r.height = height;
  r.charSet = charSet;
  r.SetFaceName(Cp(face));
  return r;
}

TEST_F(CommonFontTest, RecordAndQFontBothWays) {
  FontRecord r = Record("DejaVu Serif", -20);
  r.weight = 700;
  r.italic = 1;
  r.underline = 1;
  r.escapement = 900;
  r.width = 7;
  r.quality = 5;
  QFont f = FontFromRecord(r);
  EXPECT_EQ(f.family(), "DejaVu Serif");
  EXPECT_EQ(f.pixelSize(), 20);
  EXPECT_EQ(f.weight(), QFont::Bold);
  EXPECT_TRUE(f.italic());
  EXPECT_TRUE(f.underline());
  EXPECT_FALSE(f.strikeOut());
  // Unchanged, the font gives back the very record it came from.
  EXPECT_EQ(RecordFromFont(f, r), r);

  f.setFamily("Liberation Mono");
  f.setPixelSize(14);
  f.setWeight(QFont::Normal);
  f.setStrikeOut(true);
  // The old record goes in as well, because width and escapement can only come back from there.
  // The new pixel size 14 is stored as -14.
  FontRecord back = RecordFromFont(f, r);
  EXPECT_EQ(back.FaceName(), "Liberation Mono");
  EXPECT_EQ(back.height, -14);
  EXPECT_EQ(back.weight, 400);
  EXPECT_EQ(back.strikeOut, 1);
  EXPECT_EQ(back.italic, 1);
  EXPECT_EQ(back.escapement, 900);  // no QFont counterpart: kept
  EXPECT_EQ(back.width, 7);
  EXPECT_EQ(back.charSet, kCyrillicCharset);

  // Default weight and a positive height survive a round trip as stored.
  FontRecord cell = Record("DejaVu Sans", 16);
  // The pixel size behind a cell height of 16 is smaller than 16, so storing its negative would
  // alter the record. An unchanged font has to give 16 back.
  EXPECT_EQ(RecordFromFont(FontFromRecord(cell), cell), cell);
}

TEST_F(CommonFontTest, PositiveHeightIsTheCellHeight) {
  for (int cell : {12, 16, 30}) {
    QFont f = FontFromRecord(Record("DejaVu Sans", cell));
    // Pixel sizes are whole numbers here, so the line height may miss the requested cell by one.
    EXPECT_NEAR(QFontMetrics(f).height(), cell, 1) << cell;
    EXPECT_LT(f.pixelSize(), cell) << cell;
  }
  EXPECT_EQ(FontFromRecord(Record("DejaVu Sans", -12)).pixelSize(), 12);
}

TEST_F(CommonFontTest, ExistingFontsOnly) {
  EXPECT_TRUE(CanCreateFont(Record("DejaVu Sans", -12)));
  EXPECT_TRUE(CanCreateFont(Record("dejavu sans", -12)));
  EXPECT_FALSE(CanCreateFont(Record("No Such Face Anywhere", -12)));
  EXPECT_FALSE(CanCreateFont(Record("", -12)));
}

TEST_F(CommonFontTest, StoredFaceSelectedAndReleased) {
  QImage image(50, 50, QImage::Format_RGB32);
  QPainter painter(&image);
  QFont before("Liberation Mono");
  before.setPixelSize(9);
  painter.setFont(before);
  {
    // The returned object keeps the font selected while it lives. The end of this block destroys
    // it, which puts the earlier font back.
    auto font = CreateCommonFont(painter, Record("DejaVu Serif", -20));
    ASSERT_TRUE(font);
    // QFontInfo names the family really in use; the font's own family() would only repeat the
    // request.
    EXPECT_EQ(QFontInfo(painter.font()).family(), "DejaVu Serif");
    EXPECT_EQ(painter.font().pixelSize(), 20);
  }
  EXPECT_EQ(painter.font().family(), before.family());
  EXPECT_EQ(painter.font().pixelSize(), before.pixelSize());
  EXPECT_TRUE(messages.empty());
}

TEST_F(CommonFontTest, MissingFaceFallsToTheFirstFontThatExists) {
  const FontRecord missing = Record("No Such Face Anywhere", -20);
  auto byDefault = ResolveCommonFont(missing);
  ASSERT_TRUE(byDefault);
  EXPECT_EQ(byDefault->family(), QFontInfo(QApplication::font()).family());

  FontFallbacks fb;
  // The first face is missing and the other two are installed, so list order decides. The number
  // beside a face is a cell height, hence the check on line height.
  fb.faces = {{"No Such Face", 16}, {"Liberation Serif", 15}, {"DejaVu Sans", 15}};
  auto font = ResolveCommonFont(missing, fb);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->family(), "Liberation Serif");
  EXPECT_NEAR(QFontMetrics(*font).height(), 15, 1);
  EXPECT_TRUE(messages.empty());
}

TEST_F(CommonFontTest, FailureIsReportedSixTimesAndKeepsThePainterFont) {
  FontFallbacks none;
  none.faces = {{"No Such Face", 16}, {"Nor This One", 15}};
  QImage image(10, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  const QFont before = painter.font();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(CreateCommonFont(painter, Record("Missing", -10), none), nullptr);
    EXPECT_EQ(painter.font(), before);
  }
  // Ten failures with two messages each stop after the sixth: 6 * 2 = 12. The text names the last
  // face tried.
  ASSERT_EQ(messages.size(), 12u);
  for (size_t i = 0; i < messages.size(); i += 2) {
    EXPECT_EQ(messages[i], "(107261029)Не удается установить фонт Nor This One (charset=DEFAULT_CHARSET)");
    EXPECT_EQ(messages[i + 1], "(864611)");
  }
}

TEST_F(CommonFontTest, DefaultCharsetFallbackIsReportedSixTimes) {
  QString latinOnly;
  for (const QString& family : QFontDatabase::families()) {
    QFont f(family);
    if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::Cyrillic) &&
        CanCreateFont(f)) {
      latinOnly = family;
      break;
    }
  }
  if (latinOnly.isEmpty()) GTEST_SKIP() << "every installed font has Cyrillic";
  FontFallbacks fb;
  fb.faces = {{"No Such Face", 16}, {*Utf8ToCp1251(latinOnly.toStdString()), 15}};
  for (int i = 0; i < 8; ++i) {
    auto font = ResolveCommonFont(Record("Missing", -10), fb);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->family(), latinOnly);
  }
  // All eight calls return the font, but only the first six report it, with one message each.
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[0],
            "(107261030)Can't set russian charset; use default charset for font " + latinOnly);
}

}  // namespace
}  // namespace kovra
