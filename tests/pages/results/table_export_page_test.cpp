// "В таблицу…" of a results window, as a user drives it: the dialog, the
// file, the progress. What it writes is read back (CSV by RFC 4180, XLSX
// through openpyxl) and compared cell for cell with the server's own rows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <filesystem>
#include <map>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "db/login_context.h"
#include "pages/search/WCDMain2_SamplesSearch.h"
#include "pages/results/WCDSamplesShow.h"
#include "pages/results/WCD_TableExport.h"
#include "pages/results/table_export.h"
#include "pages/results/table_files.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"
#include "support/table_reader.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;
using test::TableRows;

std::string Shortest(double v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

double Parse(std::string_view text) {
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// The server's rows, read on a connection of their own, every field as text.
using Row = std::vector<std::string>;
std::map<uint64_t, Row> ServerRows(const std::string& sql) {
  DbConnection root = test::RootConnection();
  std::map<uint64_t, Row> rows;
  if (mysql_real_query(root.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
    ADD_FAILURE() << mysql_error(root.get());
    return rows;
  }
  MYSQL_RES* res = mysql_store_result(root.get());
  const unsigned n = mysql_num_fields(res);
  while (MYSQL_ROW r = mysql_fetch_row(res)) {
    const unsigned long* lengths = mysql_fetch_lengths(res);
    Row row;
    for (unsigned i = 0; i < n; ++i) row.push_back(r[i] ? std::string(r[i], lengths[i]) : std::string());
    rows[std::stoull(row[0])] = std::move(row);
  }
  mysql_free_result(res);
  return rows;
}

// A server field as the table's cell must hold it (UTF-8).
struct Cells {
  const Configuration& cfg;
  std::string Code(CodeListId list, const std::string& code) const {
    const int i = std::stoi(code);
    return i >= 0 && i < cfg.list(list).count ? Cp1251ToUtf8(cfg.list(list)[i]) : std::string();
  }
  std::string Date(const std::string& d) const { return d == "0000-00-00" ? std::string() : d; }
  std::string Number(const std::string& text) const {
    const double v = Parse(text);
    if (IsNoValue(v)) return {};
    return Shortest(v);  // every digit, in either format
  }
  std::string Text(const std::string& cp1251) const { return Cp1251ToUtf8(cp1251); }  // every character
};

// An XLSX cell as the same text a CSV cell is.
std::string AsText(const std::string& cell) {
  if (cell.empty() || cell == "e") return {};
  if (cell[0] == 'n') return Shortest(Parse(std::string_view(cell).substr(1)));
  return cell.substr(1);
}

class TableExport : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::setlocale(LC_ALL, "");  // as Qt leaves it: the user's locale, a decimal comma in ./test
    links.commonFont = &font;
  }
  void TearDown() override {
    delete window;
    UiTest::TearDown();
  }
  // The demo's Config.txt and name files, or none.
  void UseDemoFolder() {
    ASSERT_EQ(test::RunScript("demo-data", {"folder", demo.path()}), 0);
    SetAppConfig(ReadConfiguration(demo.path()));
  }
  // Every sample, as "Поиск образцов" with no criterion hands them over.
  WCDSamplesShow* OpenAll() {
    WCDMain2_SamplesSearch page(nullptr);
    std::optional<std::vector<SampleRecord>> found = page.SearchBySamplePage();
    EXPECT_TRUE(found && !found->empty());
    window = new WCDSamplesShow(nullptr, found ? *found : std::vector<SampleRecord>{}, links);
    return window;
  }
  // "В таблицу…", the format chosen, "Записать…", the file answered.
  void Export(TableFormat format, const std::string& chosen) {
    test::Drive<WCD_TableExport>([&](WCD_TableExport& d) {
      summary = d.ui.Caption(WCD_TableExport::kContents);
      columnsNote = d.ui.Caption(WCD_TableExport::kColumns);
      test::Click(d.ui.Get<QRadioButton>(format == TableFormat::kCsv ? WCD_TableExport::kCsv : WCD_TableExport::kXlsx));
      seams::AnswerFile(QString::fromStdString(chosen));
      test::Press(d.ui, WCD_TableExport::kWrite);
    });
    test::Press(window->ui, results_ids::kToTable);
  }

  // Each exported table against the server's rows: every row the window
  // holds, every cell. Returns the tables' heads (samples first).
  std::vector<Row> CompareWithServer(TableFormat format, const std::string& chosen) {
    const bool xlsx = format == TableFormat::kXlsx;
    std::vector<std::pair<std::string, TableRows>> tables;
    if (xlsx) {
      for (test::XlsxSheet& s : test::ReadXlsxFile(chosen)) {
        for (Row& r : s.rows)
          for (std::string& c : r) c = AsText(c);
        tables.emplace_back(s.name, std::move(s.rows));
      }
    } else {
      const std::vector<AnalysisTable> plan = PlanAnalysisTables(window->samples(), AppConfig());
      tables.emplace_back(SamplesTableName(), test::ReadCsvFile(chosen));
      for (const AnalysisTable& t : plan) tables.emplace_back(t.name, test::ReadCsvFile(CsvTablePath(chosen, t.name)));
    }
    const ExportFields fields = ExportFieldsFor(Login().currentUser.ROLE);
    const Cells cell{AppConfig()};
    const auto samples = ServerRows(
        "SELECT s.ID, s.PATID, p.LNAME, p.FNAME, p.MNAME, p.BDATE, s.TYPE, s.SOURCETYPE, s.SDATE, s.RDATE, s.RNAQ, "
        "s.RIN, s.LOCTYPE, s.SFORM, s.STORDATE, s.LOCDESCR, s.DESCR FROM samples s LEFT JOIN patients p ON p.ID = "
        "s.PATID");
    std::string results;
    for (int i = 0; i < kResultCount; ++i) results += ", RES" + std::to_string(i);
    const auto analyses = ServerRows("SELECT ID, SID, TYPE, ADATE, DESCR" + results + " FROM analysis");
    // The sample's cells, as every row of every table begins.
    auto sampleCells = [&](const Row& s) {
      Row out = {s[0], s[1] == "0" ? "" : s[1]};
      if (fields.personal) out.insert(out.end(), {cell.Text(s[2]), cell.Text(s[3]), cell.Text(s[4]), cell.Date(s[5])});
      if (fields.sampleDetails)
        out.insert(out.end(), {cell.Code(SampleType, s[6]), cell.Code(SampleSourceType, s[7]), cell.Date(s[8]),
                               cell.Date(s[9]), cell.Number(s[10]), cell.Number(s[11]),
                               cell.Code(SampleLocationType, s[12]), cell.Code(SampleStorageFormType, s[13]),
                               cell.Date(s[14]), cell.Text(s[15]), cell.Text(s[16])});
      return out;
    };
    std::vector<Row> heads;
    size_t analysisRows = 0, windowAnalyses = 0;
    for (const SampleRecord& s : window->samples()) windowAnalyses += s.analyses.size();
    EXPECT_EQ(tables.size(), PlanAnalysisTables(window->samples(), AppConfig()).size() + 1);
    for (size_t t = 0; t < tables.size(); ++t) {
      TableRows& rows = tables[t].second;
      if (rows.empty()) {
        ADD_FAILURE() << tables[t].first << " is empty";
        continue;
      }
      heads.push_back(rows[0]);
      const size_t width = rows[0].size();
      for (size_t r = 1; r < rows.size(); ++r) {
        Row& got = rows[r];
        got.resize(width);  // a sheet leaves out trailing empty cells
        const auto sample = samples.find(std::stoull(got[0]));
        if (sample == samples.end()) {
          ADD_FAILURE() << "no sample " << got[0];
          return heads;
        }
        Row want = sampleCells(sample->second);
        if (t > 0) {
          const size_t first = want.size();
          const auto a = analyses.find(std::stoull(got.at(first)));
          if (a == analyses.end()) {
            ADD_FAILURE() << "no analysis " << got[first];
            return heads;
          }
          EXPECT_EQ(a->second[1], sample->second[0]);  // the analysis of this row's sample
          want.insert(want.end(), {a->second[0], cell.Code(AnalysisType, a->second[2]), cell.Date(a->second[3]),
                                   cell.Text(a->second[4])});
          for (size_t i = 0; want.size() < width; ++i) want.push_back(cell.Number(a->second[5 + i]));
          ++analysisRows;
        }
        if (got != want) {  // one cell told, not thousands
          size_t c = 0;
          while (c < got.size() && c < want.size() && got[c] == want[c]) ++c;
          ADD_FAILURE() << tables[t].first << " row " << r << " column " << c << " ("
                        << (c < width ? rows[0][c] : "?") << "): got \"" << (c < got.size() ? got[c] : "(none)")
                        << "\", the server's \"" << (c < want.size() ? want[c] : "(none)") << "\"";
          return heads;
        }
      }
      if (t == 0) EXPECT_EQ(rows.size() - 1, window->samples().size());
    }
    EXPECT_EQ(analysisRows, windowAnalyses);
    return heads;
  }

  ResultsLinks links;
  FontRecord font;
  WCDSamplesShow* window = nullptr;
  test::ScratchDir demo, out;
  QString summary, columnsNote;
};

TEST_F(TableExport, DemoDataReadsBackEqualToTheServersRowsInBothFormats) {
  test::RootExecFile(std::string(KOVRA_TESTS_DIR) + "/../sql/demo/data.sql");
  test::RootExecFile(std::string(KOVRA_TESTS_DIR) + "/../sql/demo/analyses.sql");
  test::RootExecFile(std::string(KOVRA_TESTS_DIR) + "/../sql/demo/patients.sql");
  UseDemoFolder();
  test::LogInAsAdministrator();
  OpenAll();
  Export(TableFormat::kXlsx, out.file("демо"));  // the extension is added
  EXPECT_EQ(seams::FileRequests().back().defaultExtension, "xlsx");
  const std::vector<Row> heads = CompareWithServer(TableFormat::kXlsx, out.file("демо.xlsx"));
  ASSERT_FALSE(heads.empty());
  EXPECT_EQ(heads[0][2], "Фамилия");
  EXPECT_EQ(columnsNote, "Пациенты: ID, фамилия, имя, отчество и дата рождения.");
  EXPECT_TRUE(summary.startsWith(QString::number(window->samples().size()) + " образц"));

  EXPECT_EQ(seams::Notices().back().toStdString(), "Таблица записана: " + out.file("демо.xlsx"));

  Export(TableFormat::kCsv, out.file("демо.csv"));
  CompareWithServer(TableFormat::kCsv, out.file("демо.csv"));
  EXPECT_TRUE(MessageTexts().empty());
  // The second choice opens where the first was made; the note names the
  // folder and every file written.
  EXPECT_EQ(seams::FileRequests().back().startPath.toStdString(), out.path());
  const std::string note = seams::Notices().back().toStdString();
  EXPECT_NE(note.find(" таблиц записаны в папку " + out.path() + ": демо.csv, демо_"), std::string::npos) << note;
  // The search and the window's reads have theirs before.
  EXPECT_EQ(std::count_if(seams::Progresses().begin(), seams::Progresses().end(),
                          [](const seams::ShownProgress& p) { return p.text == "Запись таблицы…"; }),
            2);
}

// A results window of 20,000 samples; then the same as a user who may not
// see personal data, and one who sees results only.
TEST_F(TableExport, TwentyThousandSamplesReadBackForEveryRole) {
  test::RootExecFile(std::string(KOVRA_TESTS_DIR) + "/data/export-rows.sql");
  UseDemoFolder();
  test::LogInAsAdministrator();
  OpenAll();
  ASSERT_EQ(window->samples().size(), 20000u);
  for (TableFormat f : {TableFormat::kCsv, TableFormat::kXlsx}) {
    const std::string chosen = out.file(f == TableFormat::kCsv ? "all.csv" : "all.xlsx");
    Export(f, chosen);
    CompareWithServer(f, chosen);
  }
  delete window;
  window = nullptr;

  for (RoleFlags role : {PRIV_VIEW_ALL_NONPERSONAL, PRIV_EDIT_ANALYSIS_RESULTS}) {
    test::LogInWithRole(role);
    OpenAll();
    const std::string chosen = out.file("role" + std::to_string(role) + ".csv");
    Export(TableFormat::kCsv, chosen);
    const std::vector<Row> heads = CompareWithServer(TableFormat::kCsv, chosen);
    for (const Row& h : heads) EXPECT_EQ(std::find(h.begin(), h.end(), "Фамилия"), h.end());
    // No name and no birth date anywhere in the files.
    for (const auto& e : fs::directory_iterator(out.path()))
      if (e.path().filename().string().rfind("role" + std::to_string(role), 0) == 0) {
        const std::string bytes = test::ReadFileBytes(e.path().string());
        EXPECT_EQ(bytes.find("Фамилия1"), std::string::npos) << e.path();
        EXPECT_EQ(bytes.find("Отчество"), std::string::npos) << e.path();
      }
    EXPECT_TRUE(columnsNote.startsWith(role == PRIV_VIEW_ALL_NONPERSONAL ? "Пациенты: только ID" : "Образцы и пациенты"));
    delete window;
    window = nullptr;
  }
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(TableExport, CancelledOrFailedLeavesNothingUnderTheChosenName) {
  test::RootExecFile(std::string(KOVRA_TESTS_DIR) + "/../sql/demo/data.sql");
  UseDemoFolder();
  test::LogInAsAdministrator();
  OpenAll();
  for (TableFormat f : {TableFormat::kXlsx, TableFormat::kCsv}) {
    seams::CancelProgressAt(5);
    Export(f, out.file("t"));
    ASSERT_FALSE(seams::Progresses().empty());
    EXPECT_EQ(seams::Progresses().back().cancelledAt, 5);
    EXPECT_TRUE(test::FolderEntries(out.path()).empty());
  }
  EXPECT_TRUE(MessageTexts().empty());  // a cancel is no failure

  Export(TableFormat::kCsv, out.file("no/such/folder/t.csv"));
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Не удается записать файл\n" +
                                                 QString::fromStdString(out.file("no/such/folder/t.csv"))});

  // The file dialog cancelled keeps the choices on screen; "Отмена" ends it.
  test::Drive<WCD_TableExport>([&](WCD_TableExport& d) {
    seams::AnswerFile(QString());
    test::Press(d.ui, WCD_TableExport::kWrite);
    EXPECT_TRUE(d.isVisible());
    test::Press(d.ui, WCD_TableExport::kCancel);
  });
  test::Press(window->ui, results_ids::kToTable);
  EXPECT_TRUE(test::FolderEntries(out.path()).empty());
}

}  // namespace
}  // namespace kovra
