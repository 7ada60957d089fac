/*
 * Checks the building blocks of a table export in memory: the text of numbers, dates and CSV
 * fields, the columns and rows each set of rights yields, and the plan of one table per analysis
 * type. Row writers send their cells to a recording sink, so a whole row is compared as a list of
 * tagged strings. Column heads are built by separate functions from the cells, and the row tests
 * therefore also compare their counts. The table fixture rebuilds one small configuration and one
 * patient, sample and analysis before each of its tests.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "config/cp1251.h"
#include "db/connection.h"
#include "pages/results/table_export.h"
#include "support/test_env.h"

namespace kovra {
namespace {

// Cells as the tables hand them out: "i:7", "t:text", "n:1.5", "d:2012-03-05",
// "-" for an empty cell; a row ends with "|".
class Recorder : public CellSink {
 public:
  // A row writer must choose this call itself for a missing value: a missing number passed to
  // Number would be recorded as "n:" and an unknown date passed to Date as "d:", neither of which
  // equals the expected "-".
  void Empty() override { cells.push_back("-"); }
  void Text(std::string_view s) override { cells.push_back("t:" + std::string(s)); }
  void Number(double v) override { cells.push_back("n:" + ExportNumberText(v)); }
  void Id(uint64_t v) override { cells.push_back("i:" + std::to_string(v)); }
  void Date(const DbDate& d) override { cells.push_back("d:" + ExportDateText(d)); }
  void EndRow() override { cells.push_back("|"); }
  std::vector<std::string> cells;
};

// Missing values are cut off by magnitude, on both sides of zero: 9.999e29 is still written, while
// 1e30 and -2e30 give empty text, as do NaN and infinity.
TEST(TableValues, NumbersAreTheShortestTextThatReadsBack) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {5, "5"},
      {-0.0, "-0"},
      {1e22, "1e+22"},
      {-2.5e-7, "-2.5e-07"},
      {123456789.125, "123456789.125"},
      {std::nextafter(1.0, 2.0), "1.0000000000000002"},
      {9.999e29, "9.999e+29"},  // the largest values still count as values
      {NO_VALUE, ""},           // the missing-value numbers of the data model
      {-2e30, ""},
      {1e30, ""},
      {std::numeric_limits<double>::quiet_NaN(), ""},
      {std::numeric_limits<double>::infinity(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExportNumberText(c.v), c.text) << c.text;
    // The predicate and the text must agree: a number has a value exactly when its text is not
    // empty.
    EXPECT_EQ(HasExportValue(c.v), *c.text != '\0') << c.text;
    // Empty text has nothing to parse, and NaN would not compare equal even to itself.
    if (!*c.text) continue;
    double back = 0;
    std::from_chars(c.text, c.text + std::strlen(c.text), back);
    // The sign is compared separately because -0.0 == 0.0 holds, so the equality below would
    // accept a lost minus.
    EXPECT_EQ(std::signbit(back), std::signbit(c.v));
    EXPECT_EQ(back, c.v) << c.text;
  }
}

// The two answers are independent: an impossible day such as 2011-02-29 keeps its text but is no
// spreadsheet date. Century years test the leap rule: 2000 divides by 400 and has a 29 February,
// 1900 and 2100 do not.
TEST(TableValues, DatesAsStoredInIsoFormUnknownEmpty) {
  struct Case {
    DbDate d;
    const char* text;
    bool spreadsheet;  // a calendar day a spreadsheet can hold as a date
  } cases[] = {
      {{2012, 3, 5}, "2012-03-05", true},
      {{}, "", false},  // 0000-00-00: unknown
      {{1900, 1, 1}, "1900-01-01", true},
      {{2012, 0, 0}, "2012-00-00", false},  // a year alone, as the server keeps it
      {{999, 1, 2}, "0999-01-02", false},
      {{2012, 2, 29}, "2012-02-29", true},
      {{2011, 2, 29}, "2011-02-29", false},
      {{1900, 2, 29}, "1900-02-29", false},
      {{2000, 2, 29}, "2000-02-29", true},
      {{2100, 2, 29}, "2100-02-29", false},
      {{2012, 4, 31}, "2012-04-31", false},
      {{9999, 12, 31}, "9999-12-31", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExportDateText(c.d), c.text);
    EXPECT_EQ(IsSpreadsheetDate(c.d), c.spreadsheet) << c.text;
  }
}

// A comma, a quote, a CR or an LF, even alone, puts the field in quotes, and inner quotes are
// doubled. Semicolons, tabs, backslashes and outer spaces leave it bare.
TEST(TableValues, CsvFieldsQuotedByRfc4180) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {" spaces kept ", " spaces kept "},
      {"Костный мозг", "Костный мозг"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"lf\n", "\"lf\n\""},
      {"cr\r", "\"cr\r\""},
      {"\\Все\\A\\", "\\Все\\A\\"},
      {"semi;colon\ttab", "semi;colon\ttab"},
  };
  for (const Case& c : cases) {
    // Starting from a non-empty line shows that the field is appended and that the caller writes
    // the separators: a,b must give x,"a,b".
    std::string out = "x,";
    AppendCsvField(out, c.in);
    EXPECT_EQ(out, std::string("x,") + c.out) << c.in;
  }
}

class Tables : public ::testing::Test {
 protected:
  // The records mix present and missing values on purpose. TYPE 1 picks the second sample type,
  // while SFORM 5 lies past a list of two and must give an empty cell, as must the zero RDATE, the
  // RIN without a value and RES[1] of -2e30.
  void SetUp() override {
    test::SetCodeList(cfg, SampleType, {"Костный мозг", "Периферическая кровь"});
    test::SetCodeList(cfg, SampleSourceType, {"Диагностика"});
    test::SetCodeList(cfg, SampleLocationType, {"Морозильник -80 °C"});
    test::SetCodeList(cfg, SampleStorageFormType, {"Тотальная РНК", "кДНК"});
    test::SetCodeList(cfg, AnalysisType, {"Экспрессия генов", "Химерные транскрипты", "Мутации"});
    test::SetCodeList(cfg, AnalysisTypeShort, {"ПЦР-РВ", "Химеры", "пцр-рв"});
    // Three named results give type 0 three result columns even where a value is missing; type 1
    // has none named.
    cfg.results[0].count = 3;
    cfg.results[0].names[0] = "GAPDH", cfg.results[0].names[1] = "ABL1", cfg.results[0].names[2] = "WT1";
    cfg.results[1].count = 0;

    p.ID = 7, p.LNAME = Cp("Иванов"), p.FNAME = Cp("Иван"), p.MNAME = "", p.BDATE = {1960, 1, 9};
    s.ID = 101, s.PATID = 7, s.TYPE = 1, s.SOURCETYPE = 0, s.SDATE = {2012, 3, 5}, s.RDATE = {};
    s.RNAQ = 1.25, s.RIN = NO_VALUE, s.LOCTYPE = 0, s.SFORM = 5, s.STORDATE = {2012, 3, 6};
    s.LOCDESCR = Cp("\\Все\\Морозильник 1\\"), s.DESCR = Cp("Аликвота, \"вторая\"\r\nстрока");
    a.ID = 1001, a.SID = 101, a.TYPE = 0, a.ADATE = {2012, 4, 1}, a.DESCR = "";
    a.RES[0] = 0.5, a.RES[1] = -2e30, a.RES[2] = 1e-3;
  }
  Configuration cfg;
  PatientRecord p;
  SampleRecord s;
  AnalysisRecord a;
};

TEST_F(Tables, RowsHoldTheSampleThenTheAnalysisAndItsResults) {
  const ExportNames names(cfg);
  struct Case {
    ExportFields fields;
    std::vector<std::string> sample;  // the cells both rows begin with
  } cases[] = {
      {{true, true},
       {"i:101", "i:7", "t:Иванов", "t:Иван", "-", "d:1960-01-09", "t:Периферическая кровь", "t:Диагностика",
        "d:2012-03-05", "-", "n:1.25", "-", "t:Морозильник -80 °C", "-", "d:2012-03-06", "t:\\Все\\Морозильник 1\\",
        "t:Аликвота, \"вторая\"\r\nстрока"}},
      {{false, true},
       {"i:101", "i:7", "t:Периферическая кровь", "t:Диагностика", "d:2012-03-05", "-", "n:1.25", "-",
        "t:Морозильник -80 °C", "-", "d:2012-03-06", "t:\\Все\\Морозильник 1\\", "t:Аликвота, \"вторая\"\r\nстрока"}},
      {{false, false}, {"i:101", "i:7"}},  // a results-only user: IDs, as its cards show
  };
  for (const Case& c : cases) {
    Recorder row;
    WriteSampleRow(row, names, s, p, c.fields);
    std::vector<std::string> want = c.sample;
    want.push_back("|");
    EXPECT_EQ(row.cells, want);
    // The recorded row end is not a column, hence the minus one.
    EXPECT_EQ(row.cells.size() - 1, SampleColumns(c.fields).size());

    Recorder analysis;
    // The plan is made from the analyses inside the samples, and the fixture's sample has none, so
    // a copy receives the one analysis.
    const std::vector<AnalysisTable> tables = PlanAnalysisTables({[&] {
                                                                    SampleRecord with = s;
                                                                    with.analyses = {a};
                                                                    return with;
                                                                  }()},
                                                                  cfg);
    ASSERT_EQ(tables.size(), 1u);
    // The planned head count sets how many results are written: three here, so the missing middle
    // one still takes a cell and 0.001 stays under WT1.
    WriteAnalysisRow(analysis, names, s, p, c.fields, a, static_cast<int>(tables[0].resultHeads.size()));
    want = c.sample;
    want.insert(want.end(), {"i:1001", "t:Экспрессия генов", "d:2012-04-01", "-", "n:0.5", "-", "n:0.001", "|"});
    EXPECT_EQ(analysis.cells, want);
    EXPECT_EQ(analysis.cells.size() - 1, AnalysisColumns(c.fields, tables[0]).size());
  }
}

// Result heads follow the fixed ones unchanged: 17 for the sample, 4 for the analysis, then the
// two given here.
TEST_F(Tables, ColumnHeads) {
  AnalysisTable t;
  t.resultHeads = {"GAPDH", "P2"};
  std::vector<std::string> heads;
  for (const TableColumn& c : AnalysisColumns({true, true}, t)) heads.push_back(c.head);
  EXPECT_EQ(heads, (std::vector<std::string>{"ID образца", "ID пациента", "Фамилия", "Имя", "Отчество",
                                             "Дата рождения", "Тип образца", "Источник", "Дата забора",
                                             "Дата выделения РНК", "Количество РНК", "RIN", "Условия хранения",
                                             "Форма хранения", "Дата постановки на хранение", "Место хранения", "Описание образца",
                                             "ID анализа", "Тип анализа", "Дата анализа", "Описание анализа",
                                             "GAPDH", "P2"}));
  heads.clear();
  for (const TableColumn& c : SampleColumns({false, false})) heads.push_back(c.head);
  EXPECT_EQ(heads, (std::vector<std::string>{"ID образца", "ID пациента"}));
}

// Tables come in order of type, whatever order the analyses have, and rows are counted across
// samples: type 0 has two in the first and one in the second. Its last real value is at index 5,
// so the heads run to P6; the -2e30 at index 6 adds no P7.
TEST_F(Tables, OneTablePerTypeWithItsNamedResultsAndEveryValueBeyond) {
  auto analysis = [](int32_t type, std::initializer_list<std::pair<int, double>> values) {
    AnalysisRecord r;
    r.TYPE = type;
    // Results not listed keep the record's defaults, which must count as missing: the type 1
    // analysis sets none and its table gets no heads.
    for (auto [i, v] : values) r.RES[static_cast<size_t>(i)] = v;
    return r;
  };
  SampleRecord one, two;
  one.analyses = {analysis(2, {{0, 1}}), analysis(0, {{1, 2}}), analysis(0, {{5, 3}, {6, -2e30}})};
  two.analyses = {analysis(1, {}), analysis(7, {{0, 1}}), analysis(0, {})};
  const std::vector<AnalysisTable> tables = PlanAnalysisTables({one, two}, cfg);
  struct Want {
    int32_t type;
    const char* name;
    int64_t rows;
    std::vector<std::string> heads;
  };
  // Type 7 has no configured names and gets all 200 heads, though its only value is at index 0.
  std::vector<std::string> p200;
  for (int i = 1; i <= 200; ++i) p200.push_back("P" + std::to_string(i));
  const Want want[] = {
      {0, "ПЦР-РВ", 3, {"GAPDH", "ABL1", "WT1", "P4", "P5", "P6"}},  // a value at result 6: nothing dropped
      {1, "Химеры", 1, {}},                                          // no names, no values
      {2, "пцр-рв (2)", 1, {"P1"}},                                  // the same name as type 0 but for case
      {7, "Тип 7", 1, p200},                                         // a type outside the lists
  };
  // The loop indexes the expected list by the same counter, so a differing count has to stop the
  // test here.
  ASSERT_EQ(tables.size(), std::size(want));
  for (size_t i = 0; i < tables.size(); ++i) {
    EXPECT_EQ(tables[i].type, want[i].type);
    EXPECT_EQ(tables[i].name, want[i].name);
    EXPECT_EQ(tables[i].rows, want[i].rows);
    EXPECT_EQ(tables[i].resultHeads, want[i].heads) << want[i].name;
  }
}

// Names are compared without regard to case, and a clash adds the type number, then a further
// counter if that is taken too. The suffix counts towards the 31 characters: the long name is cut
// to 27 to leave room for " (3)". Characters are counted, not UTF-8 bytes, of which a Cyrillic
// letter takes two.
TEST_F(Tables, TableNamesFitASheet) {
  struct Case {
    const char* shortName;
    std::vector<std::string> taken;
    const char* name;
  } cases[] = {
      {"ОАК", {}, "ОАК"},
      {"a/b\\c[d]:e*f?g", {}, "a_b_c_d__e_f_g"},
      {"'В кавычках'", {}, "В кавычках"},
      {"", {}, "Тип 3"},
      {"Очень длинное название анализа крови", {}, "Очень длинное название анализа "},  // 31 characters
      {"образцы", {"Образцы"}, "образцы (3)"},
      {"Очень длинное название анализа крови", {"Очень длинное название анализа "}, "Очень длинное название анал (3)"},
      {"ОАК", {"ОАК", "оак (3)"}, "ОАК (3.1)"},
  };
  for (const Case& c : cases) {
    Configuration config;
    // The three blank entries put the tested name at index 3, the type asked for below, which also
    // explains the 3 in the fallback name and in the suffixes.
    test::SetCodeList(config, AnalysisTypeShort, {"", "", "", c.shortName});
    EXPECT_EQ(TableName(config, 3, c.taken), c.name) << c.shortName;
  }
}

// Personal columns need more than the right to view everything non-personal; with the right to
// edit results alone, the sample's details go as well and only the IDs remain.
TEST(TableFields, FollowTheRightsOfTheCards) {
  struct Case {
    RoleFlags role;
    bool personal, sampleDetails;
  } cases[] = {
      {PRIV_SUPERUSER, true, true},
      {PRIV_EDIT_PATIENT_ANY | PRIV_VIEW_ALL_NONPERSONAL, true, true},
      {PRIV_VIEW_ALL_NONPERSONAL, false, true},
      {PRIV_EDIT_SAMPLE_ANALYSIS_ANY, false, true},
      {PRIV_EDIT_ANALYSIS_RESULTS, false, false},
  };
  for (const Case& c : cases) {
    const ExportFields f = ExportFieldsFor(c.role);
    EXPECT_EQ(f.personal, c.personal) << c.role;
    EXPECT_EQ(f.sampleDetails, c.sampleDetails) << c.role;
  }
}

}  // namespace
}  // namespace kovra
