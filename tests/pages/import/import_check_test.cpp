/*
 * Runs table text through the import's two stages and compares the outcome exactly. Readers turn
 * CSV bytes, worksheet XML or template files into Sheets, and CheckImport turns Sheets into an
 * ImportPlan holding either records or problems. It also takes the code lists, the rows already
 * stored and the user's role flags. The tests pass these in by hand, so the outcome rests on
 * LabConfig, Known and the role alone. A change to either helper shifts the expected codes and ids
 * in several tests at once.
 */
#include <gtest/gtest.h>

#include "config/cp1251.h"
#include "db/connection.h"
#include "pages/import/import_check.h"
#include "pages/import/import_template.h"
#include "support/test_env.h"

namespace kovra {
namespace {

using test::SetCodeList;

// A code is a position in its list, so the order here fixes the numbers the tests expect: "Ткань"
// is TYPE 1 and "Биопсия" is SOURCETYPE 0. The short analysis names double as sheet names: rows on
// a sheet "ПЦР" are analyses of type 0.
Configuration LabConfig() {
  Configuration cfg;
  SetCodeList(cfg, SampleType, {"Кровь", "Ткань"});
  SetCodeList(cfg, SampleSourceType, {"Биопсия", "Операция"});
  SetCodeList(cfg, SampleLocationType, {"-80", "Азот"});
  SetCodeList(cfg, SampleStorageFormType, {"Пробирка"});
  SetCodeList(cfg, AnalysisType, {"ПЦР в реальном времени", "Секвенирование"});
  SetCodeList(cfg, AnalysisTypeShort, {"ПЦР", "Сек"});
  // Only type 0 gets named results. GAPDH is stored in RES[0] and ACTB in RES[1], and those names
  // are the heads their columns must carry.
  cfg.results[0].count = 2;
  cfg.results[0].names[0] = "GAPDH";
  cfg.results[0].names[1] = "ACTB";
  return cfg;
}

// What the server is taken to hold. The bad files depend on the gaps as much as on the entries:
// patient 9, sample 501 and card К-404 must stay absent.
KnownRows Known() {
  KnownRows k;
  k.patients = {1, 2};
  k.samples = {500};
  k.places = PlacePaths({{Cp("Морозильник"), {{Cp("Полка 1"), {}}}}});
  // One card number held by two patients cannot pick one of them. The case "card number of two
  // patients" needs this entry.
  k.cards[Cp("К-2")] = {1, 2};
  return k;
}

// A file of CSV tables: each sheet's name and its text.
std::vector<Sheet> Csv(std::initializer_list<std::pair<const char*, const char*>> tables) {
  std::vector<Sheet> out;
  for (const auto& [name, text] : tables) {
    ReadTables t = ReadCsvBytes(text, name);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles
    // only in a function returning void.
    EXPECT_EQ(t.problem, "") << name;
    for (Sheet& s : t.sheets) out.push_back(std::move(s));
  }
  return out;
}

// May add samples and analyses but not patients. Tests whose files bring new patients add
// PRIV_ADD_PATIENTS themselves.
constexpr RoleFlags kLab = PRIV_ADD_SAMPLES | PRIV_ADD_ANALYSES;
// Heads with no row below them, for the "empty sheet" case.
constexpr char kSampleHeads[] = "ID образца,ID пациента,Тип образца,Источник,Дата забора,Количество РНК,Место хранения\r\n";

// The ids in the file only link its rows. Analysis 70 names sample 7 of the same file and so hangs
// under that sample's record, while analysis 71 names sample 500, which is already stored, and
// goes to plan.analyses.
TEST(ImportCheck, AGoodFileBecomesTheRecordsItDescribes) {
  // The cells mix the forms a user may write: day-first and ISO dates, a decimal comma inside
  // quotes (a bare comma would end the cell), a decimal point, an exponent, and a quoted
  // description that spans two lines.
  const auto sheets = Csv({{"Образцы",
                            "ID образца,ID пациента,Тип образца,Источник,Дата забора,Количество РНК,RIN,Место хранения,"
                            "Описание образца\r\n"
                            "7,1,Ткань,Операция,05.03.2024,\"1,5\",0.30000000000000004,\\Все\\Морозильник\\Полка 1\\,"
                            "\"две\r\nстроки\"\r\n"
                            "8,,Кровь,Биопсия,,,,,\r\n"},
                           {"ПЦР",
                            "ID образца,ID анализа,Тип анализа,Дата анализа,Описание анализа,GAPDH,ACTB\r\n"
                            "7,70,ПЦР в реальном времени,2024-03-06,первый,\"21,25\",\r\n"
                            "500,71,,2024-03-07,,1e-7,3\r\n"}});
  // The second argument tells whether the sheets come from a workbook; for CSV it is false.
  const ImportPlan plan = CheckImport(sheets, false, LabConfig(), Known(), kLab);
  // Comparing with an empty list, rather than testing empty(), gives the failure message both
  // lists. It is fatal because the lines below index into the plan.
  ASSERT_EQ(plan.problems, std::vector<ImportProblem>{});
  ASSERT_EQ(plan.samples.size(), 2u);
  const SampleRecord& s = plan.samples[0];
  // The file's 7 is not carried over; the record's ID stays 0.
  EXPECT_EQ(s.ID, 0u);
  EXPECT_EQ(s.PATID, 1u);
  // "Ткань" is the second entry of its list, hence 1, and so is "Операция" in the next check.
  EXPECT_EQ(s.TYPE, 1);
  EXPECT_EQ(s.SOURCETYPE, 1);
  EXPECT_EQ(s.SDATE, (DbDate{2024, 3, 5}));
  EXPECT_EQ(s.RNAQ, 1.5);
  // Compared exactly on purpose: this value is the double just above 0.3, so reading the cell with
  // fewer digits would give 0.3 and fail here.
  EXPECT_EQ(s.RIN, 0.30000000000000004);
  EXPECT_EQ(s.LOCDESCR, Cp("\\Все\\Морозильник\\Полка 1\\"));
  EXPECT_EQ(s.DESCR, Cp("две\r\nстроки"));
  ASSERT_EQ(s.analyses.size(), 1u);
  EXPECT_EQ(s.analyses[0].TYPE, 0);
  EXPECT_EQ(s.analyses[0].ADATE, (DbDate{2024, 3, 6}));
  EXPECT_EQ(s.analyses[0].DESCR, Cp("первый"));
  EXPECT_EQ(s.analyses[0].RES[0], 21.25);
  // An empty cell is NO_VALUE, not 0. RES[2], for which the configuration has no name, holds the
  // same.
  EXPECT_EQ(s.analyses[0].RES[1], NO_VALUE);
  EXPECT_EQ(s.analyses[0].RES[2], NO_VALUE);
  // Row 8 leaves its optional cells empty: no patient becomes PATID 0, no date an empty DbDate,
  // and no quantity NO_VALUE.
  const SampleRecord& empty = plan.samples[1];
  EXPECT_EQ(empty.PATID, 0u);
  EXPECT_EQ(empty.SDATE, DbDate{});
  EXPECT_EQ(empty.RNAQ, NO_VALUE);
  ASSERT_EQ(plan.analyses.size(), 1u);
  EXPECT_EQ(plan.analyses[0].SID, 500u);
  EXPECT_EQ(plan.analyses[0].RES[0], 1e-7);
  EXPECT_EQ(plan.analyses[0].RES[1], 3);
  // Analyses are counted in both places: one under sample 7 plus one for stored sample 500 makes
  // 2.
  EXPECT_EQ(ImportSummary(plan), "будет добавлено: 2 образца, 2 анализа");
}

// A sample row names its patient by ID or by card number, and either can lead to a patient of the
// file or to a stored one. The four sample rows cover the four combinations.
TEST(ImportCheck, NewPatientsAreNamedByTheirSamplesRows) {
  const auto sheets = Csv({{"Пациенты",
                            "ID пациента,Фамилия,Имя,Отчество,Дата рождения,Номер карты,Комментарий\r\n"
                            "900,Иванова,Ольга,Сергеевна,09.03.1985,К-1201,первичный\r\n"
                            "901,Петров,,,,,\r\n"},
                           {"Образцы", "ID образца,ID пациента,Номер карты,Тип образца\r\n1,901,,Кровь\r\n2,2,,Ткань\r\n"
                                       "3,,К-1201,Кровь\r\n4,,К-5,Кровь\r\n"}});
  KnownRows known = Known();
  // К-5 belongs to one stored patient and so resolves to ID 2, unlike К-2, which two patients
  // share.
  known.cards[Cp("К-5")] = {2};
  const ImportPlan plan = CheckImport(sheets, false, LabConfig(), known, kLab | PRIV_ADD_PATIENTS);
  ASSERT_EQ(plan.problems, std::vector<ImportProblem>{});
  ASSERT_EQ(plan.patients.size(), 2u);
  EXPECT_EQ(plan.patients[0].LNAME, Cp("Иванова"));
  EXPECT_EQ(plan.patients[0].BDATE, (DbDate{1985, 3, 9}));
  // COMMENT packs two cells into one column: the comment, the byte 0x01, then the card number. The
  // separator is written even when both are empty, as the next check shows for Петров.
  EXPECT_EQ(plan.patients[0].COMMENT, Cp("первичный") + "\x01" + Cp("К-1201"));
  EXPECT_EQ(plan.patients[1].COMMENT, "\x01");
  // For each sample, the index of its patient in plan.patients, or -1 when the patient is not a
  // new one. Row 1 names 901, the second patient, so 1; row 3 finds К-1201 on the first, so 0.
  // Rows 2 and 4 lead to stored patient 2, so they get -1 and carry PATID 2 instead.
  EXPECT_EQ(plan.samplePatients, (std::vector<int>{1, -1, 0, -1}));
  EXPECT_EQ(plan.samples[1].PATID, 2u);
  EXPECT_EQ(plan.samples[3].PATID, 2u);
  EXPECT_EQ(ImportSummary(plan), "будет добавлено: 2 пациента, 4 образца, 0 анализов");
  // The file's patients are not looked up on the server; stored ones are.
  const ImportReferences refs = ReferencedIds(sheets, kLab | PRIV_ADD_PATIENTS);
  // 901 is left out because the file itself defines it, and likewise К-1201 in the card list.
  EXPECT_EQ(refs.patients, std::vector<uint64_t>{2});
  EXPECT_EQ(refs.cards, std::vector<std::string>{Cp("К-5")});
}

// One file that must be refused, and the single problem it must give. Row 0 with an empty sheet
// and column means the problem concerns the whole file.
struct BadFile {
  const char* name;
  std::vector<std::pair<const char*, const char*>> tables;
  RoleFlags role;
  ImportProblem expected;  // `what` is the start of the text
};

// Rows are numbered as a spreadsheet shows them, heads being row 1, and a column is its letter
// plus its head. A duplicate is reported at its second occurrence, and analysis ids are compared
// across sheets. A new case must break exactly one rule, since the test demands exactly one
// problem.
const BadFile kBadFiles[] = {
    {"wrong code", {{"Образцы", "ID образца,ID пациента,Тип образца\r\n1,1,Плазма\r\n"}}, kLab,
     {"Образцы", 2, "C: Тип образца", "Плазма", "Нет такого значения в списке «Тип образца»"}},
    {"bad date", {{"Образцы", "ID образца,ID пациента,Тип образца,Дата забора\r\n1,1,Кровь,30.02.2024\r\n"}}, kLab,
     {"Образцы", 2, "D: Дата забора", "30.02.2024", "Не дата"}},
    {"unknown patient", {{"Образцы", "ID образца,ID пациента,Тип образца\r\n1,1,Кровь\r\n2,9,Кровь\r\n"}}, kLab,
     {"Образцы", 3, "B: ID пациента", "9", "Пациента с таким ID нет ни в файле, ни в базе"}},
    {"unknown place",
     {{"Образцы", "ID пациента,Тип образца,Место хранения\r\n1,Кровь,\\Все\\Шкаф\\\r\n"}},
     kLab,
     {"Образцы", 2, "C: Место хранения", "\\Все\\Шкаф\\", "Такого места хранения нет"}},
    {"duplicate sample", {{"Образцы", "ID образца,ID пациента,Тип образца\r\n4,1,Кровь\r\n4,2,Ткань\r\n"}}, kLab,
     {"Образцы", 3, "A: ID образца", "4", "Образец с этим ID уже есть в файле, строка 2"}},
    {"duplicate analysis",
     {{"ПЦР", "ID образца,ID анализа,Дата анализа\r\n500,3,2024-01-01\r\n"},
      {"Сек", "ID образца,ID анализа,Дата анализа\r\n500,3,2024-01-02\r\n"}},
     kLab,
     {"Сек", 2, "B: ID анализа", "3", "Анализ с этим ID уже есть в файле: лист «ПЦР», строка 2"}},
    {"unknown sample", {{"ПЦР", "ID образца,Дата анализа,GAPDH\r\n501,2024-01-01,1\r\n"}}, kLab,
     {"ПЦР", 2, "A: ID образца", "501", "Образца с таким ID нет ни в файле, ни в базе"}},
    {"bad number", {{"ПЦР", "ID образца,Дата анализа,GAPDH\r\n500,2024-01-01,\"1,2,3\"\r\n"}}, kLab,
     {"ПЦР", 2, "C: GAPDH", "1,2,3", "Не число"}},
    {"missing column", {{"Образцы", "ID образца,ID пациента,Дата забора\r\n1,1,2024-01-01\r\n"}}, kLab,
     {"Образцы", 1, "", "", "Нет столбца «Тип образца»"}},
    {"unknown column", {{"Образцы", "ID пациента,Тип образца,Дата забра\r\n1,Кровь,2024-01-01\r\n"}}, kLab,
     {"Образцы", 1, "C: Дата забра", "Дата забра", "Неизвестный столбец"}},
    {"value under no head", {{"Образцы", "ID пациента,Тип образца\r\n1,Кровь,,лишнее\r\n"}}, kLab,
     {"Образцы", 2, "D", "лишнее", "Значение в столбце без заголовка"}},
    {"patient the user may not add", {{"Пациенты", "Фамилия\r\nИванов\r\n"}}, kLab,
     {"Пациенты", 2, "", "", "У пользователя нет права добавлять пациентов"}},
    {"patient without a name", {{"Пациенты", "ID пациента,Фамилия,Имя\r\n5,,Иван\r\n"}}, kLab | PRIV_ADD_PATIENTS,
     {"Пациенты", 2, "B: Фамилия", "", "Не указана фамилия"}},
    {"unknown card number", {{"Образцы", "Номер карты,Тип образца\r\nК-404,Кровь\r\n"}}, kLab,
     {"Образцы", 2, "A: Номер карты", "К-404", "Пациента с таким номером карты нет ни в файле, ни в базе"}},
    {"card number of two patients", {{"Образцы", "Номер карты,Тип образца\r\nК-2,Кровь\r\n"}}, kLab,
     {"Образцы", 2, "A: Номер карты", "К-2", "Этот номер карты у нескольких пациентов (ID 1, 2)"}},
    {"empty sheet", {{"Образцы", kSampleHeads}}, kLab, {"", 0, "", "", "В файле нет строк для импорта"}},
    {"text beyond cp1251", {{"Образцы", "ID пациента,Тип образца,Описание образца\r\n1,Кровь,5 µl ☺\r\n"}}, kLab,
     {"Образцы", 2, "C: Описание образца", "5 µl ☺", "Символ «☺»"}},
    {"sample the user may not add", {{"Образцы", "ID пациента,Тип образца\r\n1,Кровь\r\n"}}, PRIV_ADD_ANALYSES,
     {"Образцы", 2, "", "", "У пользователя нет права добавлять образцы"}},
    {"analysis the user may not add", {{"ПЦР", "ID образца,Дата анализа\r\n500,2024-01-01\r\n"}}, PRIV_ADD_SAMPLES,
     {"ПЦР", 2, "", "", "У пользователя нет права добавлять анализы"}},
};

// One problem empties the whole plan. In "unknown patient" the row for sample 1 is good, yet no
// sample may be planned.
TEST(ImportCheck, EachBadFileNamesItsCellAndWritesNothing) {
  for (const BadFile& f : kBadFiles) {
    SCOPED_TRACE(f.name);
    std::vector<Sheet> sheets;
    // All of a case's tables go into one check, because a duplicate on another sheet can be seen
    // only when both sheets are there.
    for (const auto& [name, text] : f.tables) {
      ReadTables t = ReadCsvBytes(text, name);
      for (Sheet& s : t.sheets) sheets.push_back(std::move(s));
    }
    const ImportPlan plan = CheckImport(sheets, false, LabConfig(), Known(), f.role);
    ASSERT_EQ(plan.problems.size(), 1u) << plan.problems.front().what;
    const ImportProblem& p = plan.problems.front();
    EXPECT_EQ(p.sheet, f.expected.sheet);
    EXPECT_EQ(p.row, f.expected.row);
    EXPECT_EQ(p.column, f.expected.column);
    EXPECT_EQ(p.cell, f.expected.cell);
    // rfind from position 0 can match only at the start, so this is a prefix test; the rest of the
    // message may vary.
    EXPECT_EQ(p.what.rfind(f.expected.what, 0), 0u) << p.what;
    EXPECT_TRUE(plan.samples.empty());
    EXPECT_TRUE(plan.analyses.empty());
  }
}

TEST(ImportFiles, FilesThatAreNoTablesSayWhy) {
  const struct {
    const char* name;
    // A std::string with an explicit length where the bytes contain zeros, since a plain literal
    // would end at the first one. The split after \x7F keeps the E from being read as another hex
    // digit.
    std::string bytes;
    const char* problem;
  } kCases[] = {
      {"binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10), "Файл не является таблицей XLSX или CSV"},
      {"UTF-16", std::string("\xFF\xFEI\0D\0", 6), "Файл в кодировке UTF-16"},
      {"broken UTF-8 after its mark", "\xEF\xBB\xBFID \xCE\xE1\xF0\xE0\xE7\xF6\xE0", "Файл помечен как UTF-8"},
      {"open quote", "ID образца,Тип образца\r\n1,\"Кровь\r\n", "Строка 2: кавычка не закрыта"},
  };
  // The UTF-8 mark is binding: bytes that do not fit UTF-8 after it are a problem, though unmarked
  // cp1251 text is accepted by the next test.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadCsvBytes(c.bytes, "x").problem.rfind(c.problem, 0), 0u) << ReadCsvBytes(c.bytes, "x").problem;
  }
}

// The three inputs spell the same table, so one set of checks serves them all. A doubled quote
// inside a quoted cell stands for one quote, and the blank line that ends the cp1251 case adds no
// row.
TEST(ImportFiles, CsvReadsEveryEncodingAndSeparatorTheLabSaves) {
  const struct {
    const char* name;
    std::string bytes;
  } kCases[] = {
      {"UTF-8, the export's", "ID образца,Описание образца\r\n1,\"a, \"\"b\"\"\"\r\n"},
      {"UTF-8 with its mark", "\xEF\xBB\xBFID образца,Описание образца\r\n1,\"a, \"\"b\"\"\"\r\n"},
      {"cp1251, semicolons, LF", "ID \xEE\xE1\xF0\xE0\xE7\xF6\xE0;\xCE\xEF\xE8\xF1\xE0\xED\xE8\xE5 "
                                 "\xEE\xE1\xF0\xE0\xE7\xF6\xE0\n1;\"a, \"\"b\"\"\"\n\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const ReadTables t = ReadCsvBytes(c.bytes, "s");
    ASSERT_EQ(t.problem, "");
    ASSERT_EQ(t.sheets.size(), 1u);
    ASSERT_EQ(t.sheets[0].rows.size(), 2u);
    EXPECT_EQ(t.sheets[0].rows[0].cells[0].text, "ID образца");
    EXPECT_EQ(t.sheets[0].rows[0].cells[1].text, "Описание образца");
    EXPECT_EQ(t.sheets[0].rows[1].number, 2);
    EXPECT_EQ(t.sheets[0].rows[1].cells[1].text, "a, \"b\"");
  }
}

// Cells of type "s" hold only an index into the shared strings, so those must be read first.
TEST(ImportFiles, WorksheetCellsComeBackAtTheirColumnsAndRows) {
  std::vector<std::string> shared;
  ReadSharedStrings(
      "<?xml version=\"1.0\"?><sst xmlns=\"x\"><si><t>ID образца</t></si><si><r><t>Опи</t></r><r><t "
      "xml:space=\"preserve\">сание &amp; &#1103;</t></r><rPh><t>hint</t></rPh></si><si><t>a_x000D_b</t></si></sst>",
      shared);
  // The second string joins its two runs and decodes both entities, while the phonetic hint in rPh
  // is left out. The escape _x000D_ in the third becomes a carriage return.
  ASSERT_EQ(shared, (std::vector<std::string>{"ID образца", "Описание & я", "a\rb"}));
  Sheet sheet;
  ReadWorksheet(
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\" s=\"1\"><v>1</v></c>"
      "</row><row r=\"2\"/><row r=\"4\" spans=\"1:3\"><c r=\"A4\"><v>45356</v></c><c r=\"B4\" "
      "t=\"inlineStr\"><is><t>x&lt;y</t></is></c><c r=\"C4\" t=\"s\"><v>2</v></c></row></sheetData></worksheet>",
      shared, sheet);
  // The empty row 2 and the absent row 3 yield no Sheet row, but row 4 keeps its own number, so a
  // problem can still point at the right place.
  ASSERT_EQ(sheet.rows.size(), 2u);
  EXPECT_EQ(sheet.rows[0].number, 1);
  // B1 is absent from the XML, and an empty cell fills the gap. Without it C1 would slide under
  // the wrong head.
  ASSERT_EQ(sheet.rows[0].cells.size(), 3u);
  EXPECT_EQ(sheet.rows[0].cells[1].text, "");
  EXPECT_EQ(sheet.rows[0].cells[2].text, "Описание & я");
  EXPECT_EQ(sheet.rows[1].number, 4);
  EXPECT_EQ(sheet.rows[1].cells[0].text, "45356");
  // A day number arrives as plain text with this flag set; turning it into a date is left to
  // CheckImport.
  EXPECT_TRUE(sheet.rows[1].cells[0].number);
  EXPECT_EQ(sheet.rows[1].cells[1].text, "x<y");
  EXPECT_FALSE(sheet.rows[1].cells[1].number);
  EXPECT_EQ(sheet.rows[1].cells[2].text, "a\rb");
}

// Spreadsheets count a 29 February 1900 that never existed as day 60. Day 59 is therefore 28
// February and day 61 is 1 March, and from there on a date is 30 December 1899 plus the number. A
// fraction is the time of day and is dropped: 45356.75 is still 5 March 2024.
TEST(ImportCheck, SpreadsheetDayNumbersAreTheirDates) {
  const struct {
    const char* serial;
    DbDate date;
    // False only for the ISO case, which is text in the sheet and not a day number.
    bool number = true;
  } kCases[] = {{"1", {1900, 1, 1}}, {"59", {1900, 2, 28}}, {"61", {1900, 3, 1}}, {"45356", {2024, 3, 5}},
                {"45356.75", {2024, 3, 5}}, {"2958465", {9999, 12, 31}}, {"2024-03-05T00:00:00", {2024, 3, 5}, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.serial);
    Sheet sheet{"Образцы",
                {{1, {{"ID пациента"}, {"Тип образца"}, {"Дата забора"}}}, {2, {{"1"}, {"Кровь"}, {c.serial, c.number}}}}};
    // True marks the sheet as coming from a workbook, where dates may be day numbers.
    const ImportPlan plan = CheckImport({sheet}, true, LabConfig(), Known(), kLab);
    ASSERT_EQ(plan.problems, std::vector<ImportProblem>{});
    EXPECT_EQ(plan.samples.at(0).SDATE, c.date);
  }
}

TEST(ImportCheck, ProblemsSaveAsCsvAndTemplatesCarryTheHeads) {
  const std::string csv = ProblemsCsv({{"Образцы", 2, "C: Тип образца", "a,b", "Нет такого значения"}});
  // The file starts with the UTF-8 mark, and the cell a,b is quoted because it contains the
  // separator.
  EXPECT_EQ(csv, "\xEF\xBB\xBFЛист,Строка,Столбец,Текст ячейки,Что не так\r\nОбразцы,2,C: Тип образца,\"a,b\",Нет такого "
                 "значения\r\n");
  const Configuration cfg = LabConfig();
  // The result names close the list in the order of the configuration, so GAPDH comes before ACTB.
  EXPECT_EQ(AnalysisTemplateHeads(cfg, 0), (std::vector<std::string>{"ID образца", "Тип анализа", "Дата анализа",
                                                                     "Описание анализа", "GAPDH", "ACTB"}));
  // An empty template read back is a file with nothing to import, not a
  // file with unknown heads.
  std::string heads;
  for (const std::string& h : SampleTemplateHeads()) heads += (heads.empty() ? "" : ",") + h;
  const ImportPlan plan = CheckImport(ReadCsvBytes(heads + "\r\n", "Образцы").sheets, false, cfg, Known(), kLab);
  ASSERT_EQ(plan.problems.size(), 1u);
  EXPECT_EQ(plan.problems[0].what.rfind("В файле нет строк", 0), 0u);
}

// Each format's template reads back as its heads, with nothing to import
// and nothing unknown.
TEST(ImportFiles, TemplatesReadBackAsTheirHeads) {
  const Configuration cfg = LabConfig();
  test::ScratchDir dir;
  // A name without an extension is expected to give the same sheets as .xlsx.
  for (const char* name : {"шаблон.xlsx", "шаблон.csv", "шаблон"}) {
    SCOPED_TRACE(name);
    std::string failed;
    const std::vector<std::string> files = WriteImportTemplate(dir.file(name), cfg, failed);
    ASSERT_EQ(failed, "");
    ASSERT_FALSE(files.empty());
    // Only the first file is opened. For CSV the reader must find the other tables beside it, or
    // the count of four sheets fails.
    const ReadTables t = ReadTableFile(files.front());
    ASSERT_EQ(t.problem, "");
    ASSERT_EQ(t.sheets.size(), 4u);
    std::vector<std::string> names, heads;
    for (const Sheet& s : t.sheets) {
      names.push_back(s.name);
      ASSERT_EQ(s.rows.size(), 1u);
      for (const SheetCell& c : s.rows[0].cells) heads.push_back(c.text);
    }
    // Empty for a workbook, whose samples sheet has its own name; a CSV samples sheet is called
    // after its file.
    const std::string stem = std::string(name) == "шаблон.csv" ? "шаблон" : "";
    // The CSV files beside the samples file come in the order of their names.
    const std::vector<std::string> inOrder = stem.empty()
                                                 ? std::vector<std::string>{"Образцы", "Пациенты", "ПЦР", "Сек"}
                                                 : std::vector<std::string>{stem, "ПЦР", "Пациенты", "Сек"};
    // "ПЦР" precedes "Пациенты" in the CSV order because capital Ц has a lower code than small а.
    EXPECT_EQ(names, inOrder);
    std::vector<std::string> expected = SampleTemplateHeads();
    const std::vector<std::string> patientHeads = PatientTemplateHeads();
    if (stem.empty()) expected.insert(expected.end(), patientHeads.begin(), patientHeads.end());
    // The heads follow the sheet order just checked: a workbook has the patients right after the
    // samples, CSV files have them between the two analysis types.
    for (int type : {0, 1}) {
      for (const std::string& h : AnalysisTemplateHeads(cfg, type)) expected.push_back(h);
      if (!stem.empty() && type == 0) expected.insert(expected.end(), patientHeads.begin(), patientHeads.end());
    }
    EXPECT_EQ(heads, expected);
    // kLab may not add patients, yet the empty patients sheet raises no complaint about rights:
    // that problem belongs to rows, and there are none.
    const ImportPlan plan = CheckImport(t.sheets, t.workbook, cfg, Known(), kLab);
    ASSERT_EQ(plan.problems.size(), 1u) << plan.problems[0].what;
    EXPECT_EQ(plan.problems[0].what.rfind("В файле нет строк", 0), 0u);
  }
}

}  // namespace
}  // namespace kovra
