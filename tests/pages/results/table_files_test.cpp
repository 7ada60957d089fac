#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <clocale>
#include <cstring>
#include <filesystem>

#include "config/cp1251.h"
#include "db/connection.h"
#include "pages/results/table_files.h"
#include "pages/results/xlsx_numbers.h"
#include "support/table_reader.h"
#include "support/test_env.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;
using test::FolderEntries;
using test::ReadCsvFile;
using test::ReadXlsxFile;
using test::ScratchDir;
using test::TableRows;

std::string Shortest(double v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// The cells the tables hold, as each format must give them back.
class Expected : public CellSink {
 public:
  explicit Expected(bool xlsx) : xlsx_(xlsx) {}
  void Empty() override { Add(xlsx_ ? "e" : ""); }
  void Text(std::string_view s) override {
    if (!xlsx_) return Add(std::string(s));
    // A cell holds 32,767 characters: longer texts are cut.
    size_t chars = 0, end = s.size();
    for (size_t i = 0; i < s.size(); ++i)
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == kXlsxCellChars) {
        end = i;
        break;
      }
    Add("s" + std::string(s.substr(0, end)));  // every character, CR LF too
  }
  void Number(double v) override { Add(xlsx_ ? "n" + Shortest(v) : Shortest(v)); }  // every digit
  void Id(uint64_t v) override { Add(xlsx_ ? "n" + std::to_string(v) : std::to_string(v)); }
  void Date(const DbDate& d) override {
    Add(xlsx_ ? (IsSpreadsheetDate(d) ? "d" : "s") + ExportDateText(d) : ExportDateText(d));
  }
  void EndRow() override {
    if (xlsx_)
      while (!row_.empty() && row_.back() == "e") row_.pop_back();
    rows.push_back(std::move(row_));
    row_.clear();
  }
  void Heads(const std::vector<TableColumn>& columns) {
    for (const TableColumn& c : columns) Text(c.head);
    EndRow();
  }
  TableRows rows;

 private:
  void Add(std::string cell) { row_.push_back(std::move(cell)); }
  bool xlsx_;
  std::vector<std::string> row_;
};

// Python's repr of a number as the shortest text, so that cells compare as
// texts.
TableRows Normalised(TableRows rows) {
  for (auto& row : rows)
    for (std::string& cell : row)
      if (cell.size() > 1 && cell[0] == 'n') {
        double v = 0;
        std::from_chars(cell.data() + 1, cell.data() + cell.size(), v);
        cell = "n" + Shortest(v);
      }
  return rows;
}

// What openpyxl itself (through which pandas reads) gives of the text cell
// that holds `part`: how many CRs it has and whether the writer's escape of
// one is left in it.
std::string OpenpyxlCrs(const std::string& path, const std::string& part) {
  const std::string command =
      "/usr/bin/python3 -c 'import openpyxl, sys\n"
      "for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
      "  for row in ws.iter_rows(values_only=True):\n"
      "    for v in row:\n"
      "      if isinstance(v, str) and sys.argv[2] in v: print(v.count(\"\\r\"), \"_x000D_\" in v)\n"
      "' '" + path + "' '" + part + "'";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (p) pclose(p);
  return out;
}

class TableFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // As the program runs: Qt sets the user's locale (./test: a decimal comma).
    std::setlocale(LC_ALL, "");
    test::SetCodeList(cfg, SampleType, {"Костный мозг"});
    test::SetCodeList(cfg, SampleSourceType, {"Диагностика"});
    test::SetCodeList(cfg, AnalysisType, {"Экспрессия генов", "Химерные транскрипты"});
    test::SetCodeList(cfg, AnalysisTypeShort, {"ПЦР-РВ", "Химеры/слияния"});
    cfg.results[0].count = 2;
    cfg.results[0].names[0] = "GAPDH", cfg.results[0].names[1] = Cp("Ген,\"кавычки\"");

    for (int k = 0; k < 3; ++k) {
      PatientRecord p;
      p.ID = 10 + k;
      p.LNAME = Cp("Иванов") + std::to_string(k);
      p.BDATE = k == 0 ? DbDate{1899, 12, 31} : DbDate{1960 + k, 2, 3};
      patients.push_back(p);
      SampleRecord s;
      s.ID = 100 + k, s.PATID = p.ID, s.TYPE = 0, s.SDATE = {2012, 3, 5 + k}, s.RDATE = {2012, 0, 0};
      s.RNAQ = 0.1 + 0.2 * k, s.RIN = k == 1 ? NO_VALUE : 7.25;
      s.DESCR = k == 0 ? Cp("запятая, \"кавычки\"\r\nвторая строка\tтаб \x01 знак _x0041_ _x00_\rодин CR")
                : k == 1 ? std::string(40000, 'x')
                         : "";
      s.LOCDESCR = Cp("\\Все\\Морозильник 1\\");
      for (int j = 0; j <= k; ++j) {
        AnalysisRecord a;
        a.ID = 1000 + 10 * k + j, a.SID = s.ID, a.TYPE = j == 2 ? 7 : j, a.ADATE = {2013, 1, 1 + j};
        a.DESCR = j == 1 ? Cp("описание") : "";
        a.RES[0] = 1.0 / 3, a.RES[1] = k == 2 ? -2e30 : 1e22, a.RES[3] = -2.5e-7;
        s.analyses.push_back(a);
      }
      samples.push_back(s);
    }
    job.samples = &samples, job.patients = &patients, job.config = &cfg, job.fields = {true, true};
    job.tempFolder = scratch.path();
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  // Each table as its writer must give it: heads, then rows.
  std::vector<std::pair<std::string, TableRows>> ExpectedTables(bool xlsx) {
    std::vector<std::pair<std::string, TableRows>> out;
    const ExportNames names(cfg);
    Expected s(xlsx);
    s.Heads(SampleColumns(job.fields));
    for (size_t i = 0; i < samples.size(); ++i) WriteSampleRow(s, names, samples[i], patients[i], job.fields);
    out.emplace_back(SamplesTableName(), s.rows);
    for (const AnalysisTable& t : PlanAnalysisTables(samples, cfg)) {
      Expected a(xlsx);
      a.Heads(AnalysisColumns(job.fields, t));
      for (size_t i = 0; i < samples.size(); ++i)
        for (const AnalysisRecord& r : samples[i].analyses)
          if (r.TYPE == t.type)
            WriteAnalysisRow(a, names, samples[i], patients[i], job.fields, r, static_cast<int>(t.resultHeads.size()));
      out.emplace_back(t.name, a.rows);
    }
    return out;
  }

  Configuration cfg;
  std::vector<PatientRecord> patients;
  std::vector<SampleRecord> samples;
  TableExportJob job;
  ScratchDir scratch, out;
};

TEST_F(TableFiles, CsvFilesReadBackCellForCell) {
  const std::string chosen = out.file("выборка.csv");
  const TableExportOutcome r = ExportTables(job, TableFormat::kCsv, chosen, nullptr);
  ASSERT_EQ(r.status, TableExportOutcome::kWritten);
  const auto want = ExpectedTables(false);
  ASSERT_EQ(r.files.size(), want.size());
  EXPECT_EQ(r.files[0], chosen);
  EXPECT_EQ(r.files[2], out.file("выборка_Химеры_слияния.csv"));
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(r.files[i], i == 0 ? chosen : CsvTablePath(chosen, want[i].first));
    EXPECT_EQ(ReadCsvFile(r.files[i]), want[i].second) << r.files[i];
  }
  // Every digit of a double, a full stop, no byte-order mark.
  const std::string bytes = test::ReadFileBytes(r.files[1]);
  EXPECT_NE(bytes.find(",0.3333333333333333,1e+22,,-2.5e-07\r\n"), std::string::npos);
  EXPECT_EQ(bytes.rfind("ID образца,", 0), 0u);
  EXPECT_EQ(r.cutTexts, 0);
  EXPECT_EQ(fs::status(chosen).permissions() & fs::perms::owner_read, fs::perms::owner_read);
  EXPECT_EQ(FolderEntries(out.path()).size(), want.size());  // no temporary file left
}

TEST_F(TableFiles, XlsxReadsBackThroughAnIndependentReader) {
  const std::string chosen = out.file("выборка.xlsx");
  const TableExportOutcome r = ExportTables(job, TableFormat::kXlsx, chosen, nullptr);
  ASSERT_EQ(r.status, TableExportOutcome::kWritten);
  EXPECT_EQ(r.files, std::vector<std::string>{chosen});
  EXPECT_EQ(r.cutTexts, 3);  // the text of 40,000 characters, in three tables
  const std::vector<test::XlsxSheet> sheets = ReadXlsxFile(chosen);
  const auto want = ExpectedTables(true);
  ASSERT_EQ(sheets.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(sheets[i].name, want[i].first);
    const TableRows got = Normalised(sheets[i].rows), expected = Normalised(want[i].second);
    ASSERT_EQ(got.size(), expected.size()) << sheets[i].name;
    for (size_t r = 0; r < got.size(); ++r) EXPECT_EQ(got[r], expected[r]) << sheets[i].name << " row " << r;
  }
  EXPECT_EQ(FolderEntries(out.path()), std::vector<std::string>{"выборка.xlsx"});
  // The CRs reach openpyxl's own cells too: the samples table and the analyses one.
  EXPECT_EQ(OpenpyxlCrs(chosen, "вторая строка"), "2 False\n2 False\n");
}

// Every digit of a double in both formats: those that need all seventeen
// (libxlsxwriter alone writes sixteen), the next one after 1, the smallest,
// and ones that sixteen hold, in a sheet beside texts and in one of its own.
TEST_F(TableFiles, EveryDigitInEitherFormat) {
  const double values[] = {0.1 + 0.2, 1.3463968515384828, 123456789012345678.0, std::nextafter(1.0, 2.0),
                           5e-324, -2.2250738585072014e-308, 1.0 / 3, 7.25, 1e22};
  samples.resize(2);
  samples[0].analyses.resize(1);
  samples[1].analyses.clear();
  for (size_t i = 0; i < std::size(values); ++i) samples[0].analyses[0].RES[i] = values[i];
  samples[1].RNAQ = 0.1 + 0.2;  // the samples sheet, among texts and dates
  ASSERT_EQ(ExportTables(job, TableFormat::kCsv, out.file("d.csv"), nullptr).status, TableExportOutcome::kWritten);
  ASSERT_EQ(ExportTables(job, TableFormat::kXlsx, out.file("d.xlsx"), nullptr).status, TableExportOutcome::kWritten);
  const TableRows csv = ReadCsvFile(out.file("d_ПЦР-РВ.csv"));
  const auto sheets = ReadXlsxFile(out.file("d.xlsx"));
  ASSERT_EQ(csv.size(), 2u);
  ASSERT_EQ(sheets.size(), 2u);
  const AnalysisTable table = PlanAnalysisTables(samples, cfg)[0];
  const size_t first = AnalysisColumns(job.fields, table).size() - table.resultHeads.size();
  for (size_t i = 0; i < std::size(values); ++i) {
    double fromCsv = 1, fromXlsx = 1;
    const std::string& c = csv[1][first + i];
    const std::string& x = sheets[1].rows[1][first + i];
    ASSERT_EQ(x[0], 'n') << x;  // a number cell, not a text
    std::from_chars(c.data(), c.data() + c.size(), fromCsv);
    std::from_chars(x.data() + 1, x.data() + x.size(), fromXlsx);
    EXPECT_EQ(fromCsv, values[i]) << c;
    EXPECT_EQ(fromXlsx, values[i]) << x;
  }
  EXPECT_EQ(sheets[1].rows[1][first], "n0.30000000000000004");
  EXPECT_EQ(sheets[1].rows[1][first + 1], "n1.3463968515384828");
  EXPECT_EQ(Normalised(sheets[0].rows), Normalised(ExpectedTables(true)[0].second));
  EXPECT_EQ(FolderEntries(out.path()).size(), 3u);  // d.csv, d_ПЦР-РВ.csv, d.xlsx: no temporary file left
  // A text's own escapes count against the cell's limit as written: cut
  // there, never refused.
  std::string escapes;
  while (escapes.size() < kXlsxCellChars) escapes += "_x0041_";
  samples[1].DESCR = escapes;
  const TableExportOutcome cut = ExportTables(job, TableFormat::kXlsx, out.file("d.xlsx"), nullptr);
  ASSERT_EQ(cut.status, TableExportOutcome::kWritten);
  EXPECT_EQ(cut.cutTexts, 1);
  bool found = false;
  const auto cutSheets = ReadXlsxFile(out.file("d.xlsx"));
  for (const std::string& cell : cutSheets[0].rows[2])
    if (cell.rfind("s_x0041_", 0) == 0) {
      found = true;
      EXPECT_EQ(escapes.rfind(cell.substr(1), 0), 0u);  // a beginning of the text
      EXPECT_GT(cell.size(), kXlsxCellChars / 2);
    }
  EXPECT_TRUE(found);
}

// Cancelled at every kind of moment, and failing: nothing under the chosen
// names, not even a temporary file, and a file that was there stays as it was.
TEST_F(TableFiles, CancelledOrFailedLeavesNothing) {
  for (TableFormat format : {TableFormat::kCsv, TableFormat::kXlsx}) {
    const std::string chosen = TableFileName(out.file("t"), format);
    test::WriteFileBytes(chosen, "earlier");
    const int64_t total = TableRowCount(job);
    for (int64_t at : {int64_t{1}, int64_t{3}, total - 1, total}) {
      int64_t seen = 0;
      const TableExportOutcome r = ExportTables(job, format, chosen, [&](int64_t done, int64_t all) {
        EXPECT_EQ(all, total);
        seen = done;
        return done < at;
      });
      EXPECT_EQ(r.status, TableExportOutcome::kCancelled) << at;
      EXPECT_EQ(seen, at);
      EXPECT_EQ(FolderEntries(out.path()), std::vector<std::string>{fs::path(chosen).filename().string()}) << at;
      EXPECT_EQ(test::ReadFileBytes(chosen), "earlier");
    }
    fs::remove(chosen);
    const TableExportOutcome failed = ExportTables(job, format, out.file("no/such/folder/t"), nullptr);
    EXPECT_EQ(failed.status, TableExportOutcome::kFailed);
    EXPECT_EQ(failed.failedFile, out.file("no/such/folder/t"));
    EXPECT_TRUE(FolderEntries(out.path()).empty());
  }
  EXPECT_TRUE(FolderEntries(scratch.path()).empty());  // the workbook's scratch files too
}

// A text's own "_xHHHH_" is escaped so that a spreadsheet does not read it
// as one character; everything else goes as stored.
TEST(XlsxCells, TextsKeepEveryCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"_x0041_", "_x005F_x0041_"},     {"a__x00fF_b", "a__x005F_x00fF_b"}, {"a\r\nb\rc", "a\r\nb\rc"},
      {"_x004_ _x00Zz_ _x0041", "_x004_ _x00Zz_ _x0041"}, {"_x005F_", "_x005F_x005F_"}, {"", ""},
  };
  std::string out;
  for (const auto& [text, cell] : cases) {
    EXPECT_EQ(XlsxCellText(text, out), text.size()) << text;
    EXPECT_EQ(out, cell) << text;
  }
  // Cut at the cell's limit between characters, escapes counted as written.
  const std::string ya = "я", full(2 * kXlsxCellChars, 'x'), cyrillic = [&] {
    std::string t;
    for (size_t i = 0; i <= kXlsxCellChars; ++i) t += ya;
    return t;
  }();
  const struct {
    std::string text;
    size_t held;
  } cuts[] = {
      {full.substr(0, kXlsxCellChars), kXlsxCellChars},
      {full.substr(0, kXlsxCellChars + 1), kXlsxCellChars},
      {cyrillic, 2 * kXlsxCellChars},
      {full.substr(0, kXlsxCellChars - 6) + "_x0041_", kXlsxCellChars - 6},    // its escape does not fit
      {full.substr(0, kXlsxCellChars - 13) + "_x0041_", kXlsxCellChars - 6},   // it fits, just
      {full.substr(0, kXlsxCellChars - 7) + "_x0041_", kXlsxCellChars - 6},    // cut after the escaped "_"
  };
  for (const auto& c : cuts) {
    EXPECT_EQ(XlsxCellText(c.text, out), c.held) << c.text.size();
    EXPECT_LE(out.size(), c.text.size() == cyrillic.size() ? 2 * kXlsxCellChars : kXlsxCellChars);
  }
}

// The finished sheet's XML, fed in two pieces split at every place and one
// byte at a time: marked cells become numbers, the writer's CRs character
// references, and nothing else changes.
TEST(XlsxCells, TheSheetRewritingInPiecesOfAnySize) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(<c r="B2" s="3" t="inlineStr"><is><t>0.30000000000000004</t></is></c>)",
       R"(<c r="B2"><v>0.30000000000000004</v></c>)"},
      {R"(<c r="A1" s="13" t="inlineStr"><is><t>1.5</t></is></c><c r="A2" s="1" t="inlineStr"><is><t>x</t></is></c>)",
       R"(<c r="A1" s="13" t="inlineStr"><is><t>1.5</t></is></c><c r="A2" s="1" t="inlineStr"><is><t>x</t></is></c>)"},
      {"<t>a_x000D_\nb_x000D_</t>", "<t>a&#13;\nb&#13;</t>"},
      {"<t>_x005F_x000D_ _x0001_ __x000D_</t>", "<t>_x005F_x000D_ _x0001_ _&#13;</t>"},
      {"<t>ends _x000D", "<t>ends _x000D"},
      {R"(<v>7</v><c r="C9" s="3" t="inlineStr"><is><t>1e+22</t></is></c><t>_x000D_</t>)",
       R"(<v>7</v><c r="C9"><v>1e+22</v></c><t>&#13;</t>)"},
  };
  for (const auto& [xml, want] : cases) {
    for (size_t cut = 0; cut <= xml.size(); ++cut) {
      SheetRewriter r(3);
      std::string out;
      r.Feed(std::string_view(xml).substr(0, cut), out);
      r.Feed(std::string_view(xml).substr(cut), out);
      r.Finish(out);
      EXPECT_EQ(out, want) << xml << " cut at " << cut;
    }
    SheetRewriter r(3);
    std::string out;
    for (char c : xml) r.Feed(std::string_view(&c, 1), out);
    r.Finish(out);
    EXPECT_EQ(out, want) << xml << " byte by byte";
  }
  EXPECT_TRUE(NeedsSeventeenDigits(0.1 + 0.2));
  EXPECT_FALSE(NeedsSeventeenDigits(0.3));
  EXPECT_EQ(ExactNumberText(1.3463968515384828), "1.3463968515384828");
}

TEST(TableFileNames, ExtensionsAndCsvNeighbours) {
  struct Case {
    const char* chosen;
    TableFormat format;
    const char* file;
  } names[] = {
      {"/d/t", TableFormat::kXlsx, "/d/t.xlsx"},
      {"/d/t.XLSX", TableFormat::kXlsx, "/d/t.XLSX"},
      {"/d/t.csv", TableFormat::kXlsx, "/d/t.csv.xlsx"},
      {"/d/t.v2", TableFormat::kCsv, "/d/t.v2.csv"},
      {"/d/t.Csv", TableFormat::kCsv, "/d/t.Csv"},
  };
  for (const Case& c : names) EXPECT_EQ(TableFileName(c.chosen, c.format), c.file);
  struct Beside {
    const char* samples;
    const char* table;
    const char* file;
  } beside[] = {
      {"/d/t.csv", "ПЦР-РВ", "/d/t_ПЦР-РВ.csv"},
      {"/d.x/t.CSV", "a/b", "/d.x/t_a_b.csv"},
      {"/d/.csv", "A", "/d/.csv_A.csv"},
  };
  for (const Beside& b : beside) EXPECT_EQ(CsvTablePath(b.samples, b.table), b.file);
}

// The note after an export names the one file, or the folder and each
// file's name.
TEST(TableFileNames, WrittenNoteNamesFilesAndFolder) {
  struct Case {
    std::vector<std::string> files;
    const char* note;
  } cases[] = {
      {{}, ""},
      {{"/home/u/t.xlsx"}, "Таблица записана: /home/u/t.xlsx"},
      {{"/d/t.csv", "/d/t_ПЦР.csv"}, "2 файла таблиц записаны в папку /d: t.csv, t_ПЦР.csv"},
      {{"/t.csv", "/t_A.csv", "/t_B.csv", "/t_C.csv", "/t_D.csv"},
       "5 файлов таблиц записаны в папку /: t.csv, t_A.csv, t_B.csv, t_C.csv, t_D.csv"},
      {{"t.csv", "t_A.csv"}, "2 файла таблиц записаны в папку .: t.csv, t_A.csv"},
  };
  for (const Case& c : cases) EXPECT_EQ(TableWrittenNote(c.files), c.note);
}

}  // namespace
}  // namespace kovra
