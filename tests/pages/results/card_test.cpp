/*
 * Checks the numbered text lines of a sample card for several display modes and user roles,
 * without opening a window. The fixture fills one patient, one sample and short code lists; the
 * tests pass them to the line builders and compare row numbers, texts and separator positions.
 * Some tests change those records first, which cannot affect the others because gtest builds a new
 * fixture for each test.
 */
#include <gtest/gtest.h>

#include "config/cp1251.h"
#include "pages/results/card_logic.h"
#include "support/test_env.h"

namespace kovra {
namespace {

class Card : public ::testing::Test {
 protected:
  // Codes in the records are zero-based positions in these lists, so TYPE = 1 gives "Ткань". The
  // patient's diagnosis and status codes are not set here: the expected "Рак" and "Жив" rely on
  // the record's defaults choosing the first entry.
  void SetUp() override {
    test::SetCodeList(cfg, SampleTypeShort, {"Кровь", "Ткань"});
    test::SetCodeList(cfg, SampleSourceTypeShort, {"Биопсия"});
    test::SetCodeList(cfg, SampleLocationTypeShort, {"-80"});
    test::SetCodeList(cfg, SampleStorageFormTypeShort, {"Пробирка"});
    test::SetCodeList(cfg, Diagnosis, {"Рак молочной железы"});
    test::SetCodeList(cfg, DiagnosisShort, {"Рак"});
    test::SetCodeList(cfg, PatientStatusShort, {"Жив"});
    test::SetCodeList(cfg, AnalysisTypeShort, {"ОАК"});
    p.ID = 7, p.LNAME = Cp("Иванов"), p.FNAME = Cp("Иван"), p.MNAME = Cp("Иванович");
    p.BDATE = {1960, 1, 9}, p.DIAG_DATE = {2011, 2, 1}, p.ST_DATE = {2012, 3, 4};
    s.ID = 101, s.TYPE = 1, s.SFORM = 0, s.LOCTYPE = 0, s.SOURCETYPE = 0, s.SDATE = {2012, 3, 5};
  }
  // Joins the row number to the text so that one comparison checks both, and converts from CP1251
  // so that expectations can be UTF-8 literals.
  std::vector<std::string> Texts(const CardSampleText& t) {
    std::vector<std::string> out;
    for (const CardLine& l : t.lines) out.push_back(std::to_string(l.index) + " " + Cp1251ToUtf8(l.text));
    return out;
  }
  Configuration cfg;
  PatientRecord p;
  SampleRecord s;
};

TEST_F(Card, LinesByModeAndUser) {
  struct Case {
    int mode;
    RoleFlags role;
    std::vector<std::string> lines;
    // The next free row: five lines give 6. The role that sees no sample details is the exception,
    // with one line and b still 1.
    int b;
  } cases[] = {
      {kCardBrief, PRIV_SUPERUSER,
       {"1 Иванов Иван Иванович", "2 Д.р.: 09.01.1960", "3 Тип:Ткань", "4 IDобразца=101", "5 Статус:Жив;04.03.2012"}, 6},
      {kCardBrief, PRIV_VIEW_ALL_NONPERSONAL,  // no names, an empty birth-date line
       {"1 ", "2 Тип:Ткань", "3 IDобразца=101", "4 Статус:Жив;04.03.2012"}, 5},
      {kCardMedium, PRIV_EDIT_SAMPLE_ANALYSIS_ANY | PRIV_EDIT_PATIENT_ANY,
       {"1 Иванов Иван Иванович", "2 Д.р.: 09.01.1960", "3 Тип:Ткань", "4 Источник:Биопсия", "5 Усл.хр:-80;Ф.хр:Пробирка",
        "6 Ф.хр:Пробирка", "7 IDобразца=101", "8 Статус:Жив;04.03.2012"},
       9},
      // Editing samples and analyses shows their details, but no names: those
      // go with personal data alone.
      {kCardMedium, PRIV_EDIT_SAMPLE_ANALYSIS_ANY,
       {"1 ", "2 Тип:Ткань", "3 Источник:Биопсия", "4 Усл.хр:-80;Ф.хр:Пробирка", "5 Ф.хр:Пробирка", "6 IDобразца=101",
        "7 Статус:Жив;04.03.2012"},
       8},
      {kCardFull, PRIV_VIEW_ALL_NONPERSONAL,
       {"1 ", "2 IDпациента=7", "3 Тип:Ткань", "4 Источник:Биопсия", "5 Усл.хр:-80;Ф.хр:Пробирка", "6 IDобразца=101",
        "7 Рак,01.02.2011", "8 Статус:Жив;04.03.2012", "9 Д.забора: 05.03.2012"},
       10},
      {kCardFull, PRIV_EDIT_ANALYSIS_RESULTS, {"1 ID=7"}, 1},  // sees no sample details
  };
  for (const Case& c : cases) {
    CardSampleText t = CardSampleLines(c.mode, c.role, s, p, cfg);
    EXPECT_EQ(Texts(t), c.lines) << c.mode << " " << c.role;
    EXPECT_EQ(t.b, c.b) << c.mode << " " << c.role;
  }
}

// The birth date pads its year to two digits only: an unknown date is
// 00.00.00, not 00.00.0000.
TEST_F(Card, BirthDateYearTakesTwoDigitsAtLeast) {
  const struct {
    DbDate date;
    const char* line;
  } cases[] = {
      {{1960, 1, 9}, "2 Д.р.: 09.01.1960"},
      {{0, 0, 0}, "2 Д.р.: 00.00.00"},
      {{5, 3, 2}, "2 Д.р.: 02.03.05"},
      {{123, 12, 31}, "2 Д.р.: 31.12.123"},
  };
  for (const auto& c : cases) {
    p.BDATE = c.date;
    // The role matters: under PRIV_VIEW_ALL_NONPERSONAL index 1 of the brief card is the type
    // line, not the birth date.
    EXPECT_EQ(Texts(CardSampleLines(kCardBrief, PRIV_SUPERUSER, s, p, cfg))[1], c.line) << c.line;
  }
}

// In the full mode a description with two line feeds takes three lines,
// between thin separators, and pushes the analysis block down by three.
TEST_F(Card, DescriptionsGrowTheFullMode) {
  s.DESCR = Cp("раз\r\nдва\nтри");
  s.LOCDESCR = Cp("\\Все\\A\\");
  CardSampleText t = CardSampleLines(kCardFull, PRIV_SUPERUSER, s, p, cfg);
  // Rows 11 to 13 hold the description and row 14 the location text. Each block has a separator
  // before and after it, so 13 appears twice.
  EXPECT_EQ(t.thinAt, (std::vector<int>{10, 13, 13, 14}));
  EXPECT_EQ(Texts(t).back(), "14 \\Все\\A\\");
  EXPECT_EQ(t.b, 15);
  EXPECT_EQ(CardSampleLines(kCardBrief, PRIV_SUPERUSER, s, p, cfg).b, 6);  // other modes ignore them
}

TEST_F(Card, AnalysisLinesAndResults) {
  AnalysisRecord q;
  q.ID = 1001, q.TYPE = 0, q.ADATE = {2012, 3, 5}, q.DESCR = Cp("а\r\nб");
  q.RES[0] = 1.5, q.RES[1] = -2e30, q.RES[2] = 1e30, q.RES[199] = 0.123456789;
  CardAnalysisText t = CardAnalysisLines(kCardFull, q, cfg);
  ASSERT_EQ(t.lines.size(), 4u);
  EXPECT_EQ(t.lines[1].text, Cp("Тип:ОАК; 05.03.2012"));
  // The two description lines become rows 3 and 4, so the next free row is 5.
  EXPECT_EQ(t.d, 5);
  EXPECT_EQ(t.thinAt, (std::vector<int>{2, 4}));
  EXPECT_EQ(CardAnalysisLines(kCardBrief, q, cfg).d, 3);  // the brief mode has no description

  EXPECT_EQ(CardResultRow(q, 0).value, "1.5");
  EXPECT_FALSE(CardResultRow(q, 1).hasValue);
  EXPECT_FALSE(CardResultRow(q, 2).hasValue);  // not strictly inside ±1e30
  EXPECT_FALSE(CardResultRow(q, 3).hasValue);  // NO_VALUE
  // Labels count from one, and values are rounded to six significant digits.
  EXPECT_EQ(CardResultRow(q, 199).label, "200:");
  EXPECT_EQ(CardResultRow(q, 199).value, "0.123457");

  // The position is passed zero-based and shown from one; a count of zero gives an empty text.
  EXPECT_EQ(CardSelectorText(0, 3, 1001), "1/3 1001");
  EXPECT_EQ(CardSelectorText(0, 1, 4294967295u), "1/1 -1");  // printed as a 32-bit number
  EXPECT_EQ(CardSelectorText(0, 0, 5), "");
}

}  // namespace
}  // namespace kovra
