/*
 * Exports a small set of patients, samples and analyses to CSV and XLSX, reads the files back and
 * compares them cell by cell with rows collected in memory. The fixture builds the records in
 * SetUp and points the export job at its own members, so a test that edits them changes what is
 * exported. Expected notes each cell in the notation of the reader for that format, and XLSX
 * numbers are normalised on both sides before comparing. Other tests cover cancelled and failed
 * exports, file names and the closing note.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cstring>
#include <filesystem>

#include "config/cp1251.h"
#include "db/connection.h"
#include "pages/search/table_files.h"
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

// Without a precision, to_chars gives the fewest digits that read back as the same double,
// whatever the locale: 1e22 becomes "1e+22". It writes no terminating zero, so the string ends at
// the returned pointer.
std::string Shortest(double v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// libxlsxwriter writes a number with printf's "%.16G": sixteen significant
// digits, one fewer than some doubles need.
double SixteenDigits(double v) {
  char buf[40];
  // Writing and rereading drops the digits past the sixteenth: 0.1 + 0.2, which is
  // 0.30000000000000004, comes back as 0.3.
  auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 16).ptr;
  double back = 0;
  std::from_chars(buf, end, back);
  return back;
}

// The cells the tables hold, as each format must give them back.
class Expected : public CellSink {
 public:
  // For XLSX each cell starts with a letter for its kind (e empty, s text, n number, d date), so
  // the text "5" and the number 5 differ. CSV has only text, so its cells carry no letter.
  explicit Expected(bool xlsx) : xlsx_(xlsx) {}
  void Empty() override { Add(xlsx_ ? "e" : ""); }
  void Text(std::string_view s) override {
    if (!xlsx_) return Add(std::string(s));
    // A cell holds 32,767 characters: longer texts are cut.
    size_t chars = 0, end = s.size();
    // Counts UTF-8 characters by the bytes that start one, skipping continuation bytes (10xxxxxx).
    // The test turns true at the first character past the limit, so end falls on its first byte
    // and no character is split; a text of exactly the limit stays whole.
    for (size_t i = 0; i < s.size(); ++i)
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == kXlsxCellChars) {
        end = i;
        break;
      }
    std::string text;
    XlsxLineEnds(s.substr(0, end), text);
    Add("s" + text);
  }
  void Number(double v) override { Add(xlsx_ ? "n" + Shortest(SixteenDigits(v)) : Shortest(v)); }
  void Id(uint64_t v) override { Add(xlsx_ ? "n" + std::to_string(v) : std::to_string(v)); }
  // A date that IsSpreadsheetDate rejects is expected as a text cell with the same wording, not as
  // a date cell.
  void Date(const DbDate& d) override {
    Add(xlsx_ ? (IsSpreadsheetDate(d) ? "d" : "s") + ExportDateText(d) : ExportDateText(d));
  }
  // Empty cells at the end of an XLSX row are dropped, while those between filled cells stay as
  // "e". CSV rows keep all their cells. The clear() is needed because a moved-from vector has no
  // guaranteed content.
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
  // Different spellings of one number become one text: "n1E+22" and "n1e+22" both end as "n1e+22".
  // Text cells start with "s", so a text that looks like a number is left alone.
  for (auto& row : rows)
    for (std::string& cell : row)
      if (cell.size() > 1 && cell[0] == 'n') {
        double v = 0;
        std::from_chars(cell.data() + 1, cell.data() + cell.size(), v);
        cell = "n" + Shortest(v);
      }
  return rows;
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

    // Samples and patients are parallel: samples[k] belongs to patients[k], and ExpectedTables
    // pairs them by index. Sample k gets k + 1 analyses, six in all.
    for (int k = 0; k < 3; ++k) {
      PatientRecord p;
      p.ID = 10 + k;
      p.LNAME = Cp("Иванов") + std::to_string(k);
      p.BDATE = k == 0 ? DbDate{1899, 12, 31} : DbDate{1960 + k, 2, 3};
      patients.push_back(p);
      SampleRecord s;
      s.ID = 100 + k, s.PATID = p.ID, s.TYPE = 0, s.SDATE = {2012, 3, 5 + k}, s.RDATE = {2012, 0, 0};
      // For k = 1 the sum is 0.30000000000000004, which needs seventeen digits, and RIN has no
      // value.
      s.RNAQ = 0.1 + 0.2 * k, s.RIN = k == 1 ? NO_VALUE : 7.25;
      // Commas, quotes, line ends, a tab and a control character test the escaping; the 40,000
      // letters exceed what an XLSX cell holds.
      s.DESCR = k == 0 ? Cp("запятая, \"кавычки\"\r\nвторая строка\tтаб \x01 знак") : k == 1 ? std::string(40000, 'x') : "";
      s.LOCDESCR = Cp("\\Все\\Морозильник 1\\");
      for (int j = 0; j <= k; ++j) {
        AnalysisRecord a;
        // The third analysis of the last sample has type 7, for which the two-entry code lists
        // have no name.
        a.ID = 1000 + 10 * k + j, a.SID = s.ID, a.TYPE = j == 2 ? 7 : j, a.ADATE = {2013, 1, 1 + j};
        a.DESCR = j == 1 ? Cp("описание") : "";
        // RES[3] is filled although type 0 names only two results, and RES[2] is left unset, so a
        // gap must survive between filled results.
        a.RES[0] = 1.0 / 3, a.RES[1] = k == 2 ? -2e30 : 1e22, a.RES[3] = -2.5e-7;
        s.analyses.push_back(a);
      }
      samples.push_back(s);
    }
    job.samples = &samples, job.patients = &patients, job.config = &cfg, job.fields = {true, true};
    job.tempFolder = scratch.path();
  }
  // The locale belongs to the whole process, so it is put back for the tests that run afterwards.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  // Each table as its writer must give it: heads, then rows.
  std::vector<std::pair<std::string, TableRows>> ExpectedTables(bool xlsx) {
    // The rows come from WriteSampleRow and WriteAnalysisRow with an Expected as their sink, so
    // column order is not spelled out here. The samples table comes first, then the analysis
    // tables in planned order, each with its rows in sample order.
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
  // Temporary files go to scratch and results to out, so leftovers can be looked for in each
  // folder separately.
  ScratchDir scratch, out;
};

TEST_F(TableFiles, CsvFilesReadBackCellForCell) {
  const std::string chosen = out.file("выборка.csv");
  const TableExportOutcome r = ExportTables(job, TableFormat::kCsv, chosen, nullptr);
  ASSERT_EQ(r.status, TableExportOutcome::kWritten);
  const auto want = ExpectedTables(false);
  ASSERT_EQ(r.files.size(), want.size());
  EXPECT_EQ(r.files[0], chosen);
  // The slash in the table name "Химеры/слияния" cannot stand in a file name and becomes an
  // underscore.
  EXPECT_EQ(r.files[2], out.file("выборка_Химеры_слияния.csv"));
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(r.files[i], i == 0 ? chosen : CsvTablePath(chosen, want[i].first));
    EXPECT_EQ(ReadCsvFile(r.files[i]), want[i].second) << r.files[i];
  }
  // Every digit of a double, a full stop, no byte-order mark.
  const std::string bytes = test::ReadFileBytes(r.files[1]);
  // These are RES[0] to RES[3] of one row; the empty field is the unset RES[2].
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
  // Sample 1 has one analysis of type 0 and one of type 1, so its long text is cut in the samples
  // table and once in each of those two.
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
}

// What the formats keep of a double that needs all seventeen digits: CSV
// every digit; XLSX the sixteen that libxlsxwriter 1.1.4 writes.
TEST_F(TableFiles, DigitsEachFormatKeeps) {
  // The job points at this vector, so the export shrinks with it: one sample with one analysis
  // gives two tables of a head row and one record.
  samples.resize(1);
  samples[0].analyses.resize(1);
  samples[0].analyses[0].RES[0] = 0.1 + 0.2;
  ASSERT_EQ(ExportTables(job, TableFormat::kCsv, out.file("d.csv"), nullptr).status, TableExportOutcome::kWritten);
  ASSERT_EQ(ExportTables(job, TableFormat::kXlsx, out.file("d.xlsx"), nullptr).status, TableExportOutcome::kWritten);
  const TableRows csv = ReadCsvFile(out.file("d_ПЦР-РВ.csv"));
  const auto sheets = ReadXlsxFile(out.file("d.xlsx"));
  ASSERT_EQ(csv.size(), 2u);
  ASSERT_EQ(sheets.size(), 2u);
  const AnalysisTable table = PlanAnalysisTables(samples, cfg)[0];
  // The result columns come last, so the column count less the number of results is the index of
  // RES[0].
  const size_t first = AnalysisColumns(job.fields, table).size() - table.resultHeads.size();
  EXPECT_EQ(csv[1][first], "0.30000000000000004");
  EXPECT_EQ(sheets[1].rows[1][first], "n0.3");
}

// Cancelled at every kind of moment, and failing: nothing under the chosen
// names, not even a temporary file, and a file that was there stays as it was.
TEST_F(TableFiles, CancelledOrFailedLeavesNothing) {
  for (TableFormat format : {TableFormat::kCsv, TableFormat::kXlsx}) {
    const std::string chosen = TableFileName(out.file("t"), format);
    test::WriteFileBytes(chosen, "earlier");
    const int64_t total = TableRowCount(job);
    // The callback returns false once done reaches at, which cancels the export. Including total
    // means that even the call after the last row can still cancel, so the earlier file must not
    // have been replaced by then. seen equal to at shows that no further call followed.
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
    // With the earlier file gone, whatever the failed export left behind would show in the folder
    // check below.
    fs::remove(chosen);
    const TableExportOutcome failed = ExportTables(job, format, out.file("no/such/folder/t"), nullptr);
    EXPECT_EQ(failed.status, TableExportOutcome::kFailed);
    EXPECT_EQ(failed.failedFile, out.file("no/such/folder/t"));
    EXPECT_TRUE(FolderEntries(out.path()).empty());
  }
  EXPECT_TRUE(FolderEntries(scratch.path()).empty());  // the workbook's scratch files too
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
  // The extension is matched without regard to case and kept as typed. One that belongs to another
  // format is not replaced but added to: "t.csv" becomes "t.csv.xlsx".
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
  // The ".csv" ending is taken off in any letter case before the table name is added, and a dot in
  // a folder name is not taken for an extension. A file called just ".csv" counts as a name
  // without an extension, hence ".csv_A.csv".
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
  // The noun follows the Russian plural, "2 файла" but "5 файлов". Paths without a folder give
  // ".", and an empty list gives no note.
  for (const Case& c : cases) EXPECT_EQ(TableWrittenNote(c.files), c.note);
}

}  // namespace
}  // namespace kovra
