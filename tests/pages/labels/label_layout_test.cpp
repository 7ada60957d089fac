/*
 * Checks the way from a sample to its printed label and back from a scan. Settings are read from a
 * text file or from typed field texts, and decide where each label lies and how many pages are
 * needed. LabelFor supplies what is printed there: the code a scanner will read and the lines of
 * text, which depend on the user's role. The role also decides what a scanned code opens. Most
 * tests walk a table of cases, so a new rule usually means a new row.
 */
#include <gtest/gtest.h>

#include "config/cp1251.h"
#include "pages/labels/label_layout.h"
#include "pages/labels/sample_code.h"
#include "support/test_env.h"

namespace kovra {
namespace {

TEST(SampleCodes, ReadBackAsTheScannerTypesThem) {
  struct Case {
    const char* text;
    std::optional<uint64_t> id;
  };
  // Case, leading zeros and surrounding white space don't matter, but a space or sign inside the
  // code does. The two long numbers are the largest 64-bit ID and the next one up, which must be
  // refused and not wrap round to 0. Zero is no sample's ID.
  const Case cases[] = {
      {"KOVRA-S1", 1},
      {"KOVRA-S000042", 42},
      {"kovra-s42", 42},            // Caps Lock on the scanner
      {"  KOVRA-S7\r\n", 7},        // a scanner's suffix
      {"KOVRA-S18446744073709551615", UINT64_MAX},
      {"KOVRA-S18446744073709551616", std::nullopt},
      {"KOVRA-S0", std::nullopt},
      {"KOVRA-S", std::nullopt},
      {"KOVRA-S12a", std::nullopt},
      {"KOVRA-S-12", std::nullopt},
      {"KOVRA-S 12", std::nullopt},
      {"KOVRA-P12", std::nullopt},
      {"12", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSampleCode(c.text), c.id) << c.text;
  for (uint64_t id : {1ull, 99ull, 123456789012ull}) EXPECT_EQ(ParseSampleCode(SampleCode(id)), id);
}

TEST(SampleCodes, ScanOpensWhereTheRoleMay) {
  struct Case {
    RoleFlags role;
    bool hasEditor;
    ScanTarget target;
  };
  // Both arguments count: PRIV_EDIT_ANALYSIS_RESULTS leads to the editor when there is one and to
  // the card otherwise, while having an editor doesn't help a role that may not read samples.
  const Case cases[] = {
      {PRIV_SUPERUSER, true, ScanTarget::kEditor},
      {PRIV_EDIT_SAMPLE_LOCATION, true, ScanTarget::kEditor},
      {PRIV_EDIT_ANALYSIS_RESULTS, true, ScanTarget::kEditor},
      {PRIV_VIEW_ALL_NONPERSONAL, false, ScanTarget::kCard},
      {PRIV_EDIT_ANALYSIS_RESULTS, false, ScanTarget::kCard},
      {PRIV_ADD_SAMPLES, true, ScanTarget::kNone},  // reads no samples
      {PRIV_VIEW_USERS, false, ScanTarget::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanTargetFor(c.role, c.hasEditor), c.target) << c.role;
}

TEST(LabelSettingsFile, KeepsWhatReadsAndDefaultsTheRest) {
  LabelSettings roll;
  roll.medium = LabelMedium::kRoll;
  roll.labelWidth = 38.5;
  roll.labelHeight = 19;
  // A width of 38.5 shows that fractions survive being written and read.
  EXPECT_EQ(ParseLabelSettings(FormatLabelSettings(roll)), roll);
  EXPECT_EQ(ParseLabelSettings(FormatLabelSettings(LabelSettings{})), LabelSettings{});

  std::vector<std::string> refused;
  // A bad line costs only its own setting: rows, label_width and sheet_width keep their defaults
  // while the lines around them apply. Both kinds of line ending are accepted.
  const LabelSettings s = ParseLabelSettings(
      "medium=roll\r\ncolumns=4\nrows=0\nlabel_width=abc\nmargin=2.5\nsheet_width=1e9\n# note\nfoo=1\n\n", &refused);
  EXPECT_EQ(s.medium, LabelMedium::kRoll);
  EXPECT_EQ(s.columns, 4);
  EXPECT_EQ(s.rows, LabelSettings{}.rows);
  EXPECT_EQ(s.labelWidth, LabelSettings{}.labelWidth);
  EXPECT_EQ(s.margin, 2.5);
  EXPECT_EQ(s.sheetWidth, LabelSettings{}.sheetWidth);
  // Refused lines come back as written and in file order; the note and the blank line aren't
  // reported.
  EXPECT_EQ(refused, (std::vector<std::string>{"rows=0", "label_width=abc", "sheet_width=1e9", "foo=1"}));

  test::ScratchDir dir;
  std::filesystem::create_directories(dir.path() + "/pars");
  EXPECT_EQ(ReadLabelSettings(dir.path()), LabelSettings{});  // no file yet
  ASSERT_TRUE(WriteLabelSettings(dir.path(), roll));
  EXPECT_EQ(ReadLabelSettings(dir.path()), roll);
}

TEST(LabelSettingsFields, ReadTheChosenMediumWhole) {
  const LabelSettings loaded;
  struct Case {
    LabelFieldTexts texts;
    bool ok;
    const char* problemStart;
  };
  LabelFieldTexts sheet = LabelTextsOf(loaded);
  LabelFieldTexts comma = sheet;
  comma.margin = "7,5";
  LabelFieldTexts badColumns = sheet;
  badColumns.columns = "3x";
  LabelFieldTexts tiny = sheet;
  // Forty rows are a readable number but leave 287 / 40, about 7.2 mm, per label, so the refusal
  // concerns the resulting size and not the field.
  tiny.rows = "40";
  LabelFieldTexts rollBadSheet = sheet;
  rollBadSheet.medium = LabelMedium::kRoll;
  rollBadSheet.sheetWidth = "";  // not in use: keeps the loaded width
  // The sheet width is still empty here, yet the message must name the label height, the field a
  // roll does use.
  LabelFieldTexts rollBad = rollBadSheet;
  rollBad.labelHeight = "5";
  const Case cases[] = {
      {sheet, true, ""},
      {comma, true, ""},
      {badColumns, false, "Неверное значение: число столбцов"},
      {tiny, false, "Этикетки на листе выходят меньше"},
      {rollBadSheet, true, ""},
      {rollBad, false, "Неверное значение: высота этикетки"},
  };
  for (const Case& c : cases) {
    std::string problem;
    const auto s = LabelSettingsFromTexts(c.texts, loaded, problem);
    EXPECT_EQ(s.has_value(), c.ok) << problem;
    // rfind from position 0 tests for a prefix. An empty prefix matches any text, so accepted
    // cases don't check the message.
    EXPECT_EQ(problem.rfind(c.problemStart, 0), 0u) << problem;
  }
  std::string problem;
  EXPECT_EQ(LabelSettingsFromTexts(comma, loaded, problem)->margin, 7.5);
  EXPECT_EQ(LabelSettingsFromTexts(rollBadSheet, loaded, problem)->sheetWidth, loaded.sheetWidth);
}

TEST(LabelPlaces, SheetsFillRowByRowAndRollsOnePerPage) {
  LabelSettings sheet;  // A4, 3 × 8, 5 mm around
  const std::vector<LabelPlace> places = PlaceLabels(sheet, 26);
  ASSERT_EQ(places.size(), 26u);
  // A4 is 210 × 297 mm; less 5 mm on each side, 200 mm is shared by three columns and 287 mm by
  // eight rows.
  const double w = 200.0 / 3, h = 287.0 / 8;
  struct Case {
    int index, page;
    MmRect rect;
  };
  // With 24 labels to a sheet, index 23 sits in column 23 % 3 = 2 and row 23 / 3 = 7, the last
  // place, and index 24 starts page 1 at the corner.
  const Case cases[] = {
      {0, 0, {5, 5, w, h}},
      {2, 0, {5 + 2 * w, 5, w, h}},
      {3, 0, {5, 5 + h, w, h}},
      {23, 0, {5 + 2 * w, 5 + 7 * h, w, h}},
      {24, 1, {5, 5, w, h}},
      {25, 1, {5 + w, 5, w, h}},
  };
  for (const Case& c : cases) {
    const LabelPlace& p = places[static_cast<size_t>(c.index)];
    EXPECT_EQ(p.page, c.page) << c.index;
    EXPECT_NEAR(p.rect.x, c.rect.x, 1e-9) << c.index;
    EXPECT_NEAR(p.rect.y, c.rect.y, 1e-9) << c.index;
    EXPECT_NEAR(p.rect.w, c.rect.w, 1e-9) << c.index;
    EXPECT_NEAR(p.rect.h, c.rect.h, 1e-9) << c.index;
  }
  LabelSettings roll;
  roll.medium = LabelMedium::kRoll;
  // On a roll the page is the label itself, so every rectangle starts at 0, 0 and the sheet's
  // margin isn't applied.
  EXPECT_EQ(PlaceLabels(roll, 3), (std::vector<LabelPlace>{{0, {0, 0, 50, 25}}, {1, {0, 0, 50, 25}},
                                                            {2, {0, 0, 50, 25}}}));
  // Sheets round up, so 25 labels need two, and no labels need no page at all.
  for (auto [count, sheets, rolls] : {std::tuple{0, 0, 0}, {1, 1, 1}, {24, 1, 24}, {25, 2, 25}, {96, 4, 96}}) {
    EXPECT_EQ(PageCount(sheet, count), sheets) << count;
    EXPECT_EQ(PageCount(roll, count), rolls) << count;
  }
}

TEST(LabelLines, NamesOnlyWhenAskedAndAllowed) {
  Configuration cfg;
  test::SetCodeList(cfg, SampleType, {"Кровь", "Ткань"});
  test::SetCodeList(cfg, SampleTypeShort, {"кровь", "ткань"});
  SampleRecord s;
  s.ID = 314;
  s.TYPE = 1;
  s.SDATE = {2024, 3, 5};
  s.PATID = 27;
  PatientRecord p;
  p.ID = 27;
  p.LNAME = Cp("Иванова");
  p.FNAME = Cp("Анна");
  p.MNAME = Cp("Петровна");
  // The lower-case type comes from the short list, which shows that the label doesn't use the full
  // names.
  const std::vector<std::string> base = {Cp("Образец 314"), Cp("ткань"), "05.03.2024", Cp("Пациент 27")};
  std::vector<std::string> named = base;
  named.push_back(Cp("Иванова А.П."));
  struct Case {
    RoleFlags role;
    bool asked;
    // A reference, so base and named must outlive the table and stay unchanged while it is in use.
    const std::vector<std::string>& lines;
  };
  // A name needs both the request and a role that may see patients. The right to edit samples and
  // analyses isn't enough, and the label then simply has one line fewer.
  const Case cases[] = {
      {PRIV_SUPERUSER, true, named},
      {PRIV_EDIT_PATIENT_ANY | PRIV_EDIT_SAMPLE_LOCATION, true, named},
      {PRIV_SUPERUSER, false, base},
      {PRIV_VIEW_ALL_NONPERSONAL, true, base},
      {PRIV_EDIT_SAMPLE_LOCATION, true, base},
      {PRIV_EDIT_SAMPLE_ANALYSIS_ANY, true, base},
  };
  for (const Case& c : cases) {
    const LabelContent label = LabelFor(s, &p, cfg, c.role, c.asked);
    EXPECT_EQ(label.code, "KOVRA-S314");
    EXPECT_EQ(label.lines, c.lines) << c.role;
  }
  // No date stored, no patient read, a type beyond the list.
  SampleRecord bare;
  ResetSampleRecord(bare);
  bare.ID = 5;
  bare.TYPE = 9;
  // A missing date or an unknown type drops its line instead of leaving a blank one, but the
  // patient line stays even for 0. Without a patient record there is no name, whatever the role.
  EXPECT_EQ(LabelFor(bare, nullptr, cfg, PRIV_SUPERUSER, true).lines,
            (std::vector<std::string>{Cp("Образец 5"), Cp("Пациент 0")}));
}

}  // namespace
}  // namespace kovra
