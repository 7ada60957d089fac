// A checked file written to the server: the export's own files come back as
// the same rows, all or nothing, under the importing user's own account and
// grants.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/cp1251.h"
#include "db/connection.h"
#include "db/samples.h"
#include "db/users.h"
#include "pages/import/import_job.h"
#include "pages/results/table_files.h"
#include "pages/shared/rights.h"
#include "support/test_env.h"
#include "db/data_fixture.h"

namespace kovra {
namespace {

using test::RootExec;
using test::RootQuery;

// The order of each list matters: a record stores an index into it, so LabRows may use TYPE 0 to 2
// and SOURCETYPE, LOCTYPE and SFORM 0 or 1. Shortening a list leaves generated rows with codes
// that have no name to export.
Configuration StoreConfig() {
  Configuration cfg;
  test::SetCodeList(cfg, SampleType, {"Кровь", "Ткань", "Плазма"});
  test::SetCodeList(cfg, SampleSourceType, {"Биопсия", "Операция"});
  test::SetCodeList(cfg, SampleLocationType, {"-80", "Азот"});
  test::SetCodeList(cfg, SampleStorageFormType, {"Пробирка", "Блок"});
  test::SetCodeList(cfg, AnalysisType, {"ПЦР", "Секвенирование"});
  test::SetCodeList(cfg, AnalysisTypeShort, {"ПЦР", "Сек"});
  cfg.results[0].count = 3;
  cfg.results[0].names[0] = "GAPDH";
  cfg.results[0].names[1] = "ACTB";
  // The comma in this result name forces the CSV header to be quoted, so a reader that merely
  // splits on commas fails here.
  cfg.results[0].names[2] = Cp("Ct, среднее");
  return cfg;
}

// Must name the same shelf as the path LabRows puts in LOCDESCR, quotes and comma included, or the
// check would have a place it doesn't know.
std::set<std::string> StorePlaces() { return PlacePaths({{Cp("Морозильник"), {{Cp("Полка \"A\", 1"), {}}}}}); }

// Samples with what the export carries set, and nothing it leaves out.
std::vector<SampleRecord> LabRows(int count) {
  // Values are derived from i with different periods, so empty and filled fields meet in many
  // combinations and a shifted row or swapped column shows up in the comparison.
  std::vector<SampleRecord> out;
  for (int i = 0; i < count; ++i) {
    SampleRecord s;
    s.TYPE = i % 3;
    s.SOURCETYPE = i % 2;
    // Every fourth sample has no date. The others stay valid because the day never passes 28: i =
    // 5 gives 2024-06-06.
    s.SDATE = i % 4 == 3 ? DbDate{} : DbDate{2024, 1 + i % 12, 1 + i % 28};
    // Alternates a date before 1900, which spreadsheet day numbers don't cover, with a leap day.
    s.RDATE = i % 5 == 0 ? DbDate{1850, 6, 1} : DbDate{2024, 2, 29};
    s.RNAQ = i % 3 == 0 ? NO_VALUE : 12.5 + i;
    // One third has no finite decimal form, yet sixteen significant digits are enough to read the
    // same double back, so it suits both formats.
    s.RIN = i == 0 ? 1.0 / 3.0 : 0.5 + i;
    s.LOCDESCR = i % 2 ? Cp("\\Все\\Морозильник\\Полка \"A\", 1\\") : "";
    s.LOCTYPE = i % 2;
    // Kept opposite to LOCTYPE so that exchanging the two columns can't go unnoticed.
    s.SFORM = 1 - i % 2;
    s.DESCR = i % 2 ? Cp("строка, \"в кавычках\"\r\nвторая") : "";
    // Patients 11 and 12 are the ones SetUp inserts; 0 means no patient. For i = 0 to 4 this gives
    // 11, 12, 0, 12, 11.
    s.PATID = i % 3 == 2 ? 0 : 11 + i % 2;
    s.STORDATE = {2023, 12, 31};
    // One, two or three analyses in turn. The totals the tests expect follow from this: 4 samples
    // carry 1+2+3+1 = 7 analyses, 12 carry 24 and 30 carry 60.
    for (int k = 0; k < 1 + i % 3; ++k) {
      AnalysisRecord a;
      a.TYPE = k % 2;
      a.ADATE = {2024, 3, 1 + k};
      // The text is unique and ends in k, a single digit, so sorting by it in StoredRows restores
      // the order in which the analyses were generated.
      a.DESCR = Cp("анализ ") + std::to_string(i) + "." + std::to_string(k);
      a.RES.fill(NO_VALUE);
      // Quarters are exact in binary, so negative fractions can be compared with plain equality.
      a.RES[0] = -(i + 1) / 4.0;
      a.RES[2] = 21.25 + k;
      // 1e22 is the largest power of ten a double holds exactly; it tries large numbers without
      // adding a rounding question.
      if (a.TYPE == 1) a.RES[4] = 1e22;
      s.analyses.push_back(a);
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Every stored sample with its analyses, IDs cleared, analyses in the order
// of their descriptions.
std::vector<SampleRecord> StoredRows(MYSQL* c) {
  std::vector<SampleRecord> found;
  int count = 0;
  EXPECT_EQ(SelectSamples(SampleFilter{}, c, found, count), 0);
  for (SampleRecord& s : found) {
    // The server hands out sample and analysis IDs, and SID repeats the sample's, so all three are
    // cleared to match freshly generated rows.
    s.ID = 0;
    for (AnalysisRecord& a : s.analyses) a.ID = a.SID = 0;
    std::sort(s.analyses.begin(), s.analyses.end(),
              [](const AnalysisRecord& x, const AnalysisRecord& y) { return x.DESCR < y.DESCR; });
  }
  return found;
}

// Gives each test two stored patients, a configuration, a scratch folder and a way to make export
// files whose rows are no longer on the server.
class ImportWrite : public test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    RootExec("INSERT INTO Kovra.patients (ID, LNAME) VALUES (11, 'a'), (12, 'b')");
  }
  // The rows stored, exported in a format, and the samples removed again.
  std::string Exported(std::vector<SampleRecord> rows, TableFormat format) {
    // Inserting fills in IDs. Since rows is a copy, the caller's records keep theirs at zero and
    // can be compared with StoredRows later.
    for (SampleRecord& s : rows) EXPECT_EQ(InsertSample(s, admin(), 1), 0);
    std::vector<SampleRecord> stored;
    int count = 0;
    EXPECT_EQ(SelectSamples(SampleFilter{}, admin(), stored, count), 0);
    // One blank patient per sample, matched by position. The job only points at these vectors, so
    // they have to live until ExportTables returns.
    const std::vector<PatientRecord> patients(stored.size());
    TableExportJob job{&stored, &patients, &cfg_, ExportFields{true, true}, dir_.path()};
    const std::string path = dir_.file(format == TableFormat::kXlsx ? "lab.xlsx" : "lab.csv");
    EXPECT_EQ(ExportTables(job, format, path, nullptr).status, TableExportOutcome::kWritten);
    RootExec("DELETE FROM Kovra.analysis");
    RootExec("DELETE FROM Kovra.samples");
    return path;
  }
  // The highest trail ID so far, or 0 for an empty table, where MAX gives NULL that stoull
  // couldn't read. Rows written afterwards are those with a greater ID.
  uint64_t TrailMark() { return std::stoull(RootQuery("SELECT IFNULL(MAX(ID), 0) FROM Kovra.audit_trail").at(0)); }
  Configuration cfg_ = StoreConfig();
  test::ScratchDir dir_;
};

TEST_F(ImportWrite, TheExportsOwnFilesComeBackAsTheSameRows) {
  for (TableFormat format : {TableFormat::kXlsx, TableFormat::kCsv}) {
    SCOPED_TRACE(format == TableFormat::kXlsx ? "XLSX" : "CSV");
    std::vector<SampleRecord> rows = LabRows(12);
    // Seventeen significant digits go through CSV (the workbook writer
    // keeps sixteen).
    if (format == TableFormat::kCsv) rows[1].RIN = 0.1 + 0.2;
    const std::string path = Exported(rows, format);
    // Taken after Exported so that its own inserts and deletes don't count as the import's.
    const uint64_t mark = TrailMark();
    CheckedFile checked = CheckImportFile(admin(), path, cfg_, StorePlaces(), PRIV_SUPERUSER);
    ASSERT_EQ(checked.readFailure, "");
    ASSERT_EQ(checked.plan.problems, std::vector<ImportProblem>{});
    EXPECT_EQ(ImportSummary(checked.plan), "будет добавлено: 12 образцов, 24 анализа");
    // The write also puts the new IDs into the plan, which is where ImportedSampleIds reads them
    // below.
    ASSERT_EQ(WriteImport(admin(), checked.plan, nullptr).text, "Добавлено: 12 образцов, 24 анализа.");
    const std::vector<SampleRecord> stored = StoredRows(admin());
    ASSERT_EQ(stored.size(), rows.size());
    // Compares by position, so this also requires the import to keep the order of the file's rows.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(stored[i], rows[i]) << "sample " << i;
    // The trail: one row per imported row, the user's own.
    EXPECT_EQ(RootQuery("SELECT TABLE_NAME, COUNT(*), MIN(SUBSTRING_INDEX(SERVER_USER, '@', 1)), "
                        "MAX(SUBSTRING_INDEX(SERVER_USER, '@', 1)), MAX(ACTION) FROM Kovra.audit_trail WHERE ID > " +
                        std::to_string(mark) + " GROUP BY TABLE_NAME ORDER BY TABLE_NAME"),
              (std::vector<std::string>{"analysis\t24\tAdministrator\tAdministrator\tINSERT",
                                        "samples\t12\tAdministrator\tAdministrator\tINSERT"}));
    const std::vector<uint64_t> ids = ImportedSampleIds(checked.plan);
    EXPECT_EQ(ids.size(), rows.size());
    // The next format starts from empty tables; otherwise Exported would pick up these rows too
    // and the counts would be wrong.
    RootExec("DELETE FROM Kovra.analysis");
    RootExec("DELETE FROM Kovra.samples");
  }
}

TEST_F(ImportWrite, ACancelACutConnectionOrARefusalLeavesNothing) {
  const std::string path = Exported(LabRows(30), TableFormat::kCsv);
  // Each case sets exactly one of progress, cutAt and revoke. Progress returning false cancels:
  // "done < 30" stops once the 30 samples are in, "done < total" only when every row has been
  // inserted but not committed.
  const struct {
    const char* name;
    std::function<bool(int64_t, int64_t)> progress;
    const char* cutAt;  // the statement that loses the connection
    const char* revoke;
    const char* text;  // what the user is told
  } kCases[] = {
      {"cancelled after the samples", [](int64_t done, int64_t) { return done < 30; }, nullptr, nullptr,
       "Импорт отменён: ничего не добавлено."},
      {"cancelled at the last row", [](int64_t done, int64_t total) { return done < total; }, nullptr, nullptr,
       "Импорт отменён: ничего не добавлено."},
      {"cut at the analyses", nullptr, "INSERT INTO analysis", nullptr,
       "Соединение с сервером потеряно: ничего не добавлено."},
      {"cut at the commit", nullptr, "COMMIT", nullptr, "Соединение с сервером потеряно: ничего не добавлено."},
      {"analyses refused", nullptr, nullptr, "REVOKE INSERT ON Kovra.analysis FROM ",
       "Сервер не разрешил добавить эти строки: ничего не добавлено."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new account per case, so a revoked grant or a killed session can't affect the next one.
    const std::string user = test::UniqueName("importer");
    ASSERT_EQ(InsertUserOn(admin(), UserRecord{user, "", "", "", "", PRIV_ADD_SAMPLES | PRIV_ADD_ANALYSES},
                           "pw-" + user, 1),
              0);
    // MySQL treats the same name at '%' and at 'localhost' as two accounts, and the connection may
    // match either, so both lose the grant. It happens before connecting.
    if (c.revoke)
      for (const char* host : {"%", "localhost"}) RootExec(c.revoke + ("'" + user + "'@'" + host + "'"));
    DbConnection conn;
    ASSERT_EQ(Connect(conn, test::ParamsFor(user, "pw-" + user)), 0);
    // The check goes by the role flags passed in, so it finds no problem even where the grant is
    // gone; the refusal then has to come from the server in the middle of the write.
    CheckedFile checked = CheckImportFile(conn.get(), path, cfg_, StorePlaces(), PRIV_ADD_SAMPLES | PRIV_ADD_ANALYSES);
    ASSERT_EQ(checked.readFailure, "");
    ASSERT_EQ(checked.plan.rowCount(), 30 + 60);
    ASSERT_EQ(checked.plan.problems, std::vector<ImportProblem>{});
    // Read beforehand, because the KILL is sent over another connection and needs this one's ID.
    const unsigned long thread = mysql_thread_id(conn.get());
    bool cut = false;
    if (c.cutAt)
      SetStatementHook([&](MYSQL*, std::string_view sql) {
        // Only the first matching statement triggers the KILL, which lands before that statement
        // runs. A cut at COMMIT therefore leaves the transaction uncommitted.
        if (!cut && sql.starts_with(c.cutAt)) {
          cut = true;
          RootExec("KILL " + std::to_string(thread));
        }
      });
    const uint64_t mark = TrailMark();
    // Declared outside the callback because WriteImport goes on using the connection it returns.
    DbConnection again;
    // The callback supplies a fresh connection when the first is lost, so the outcome of an
    // unanswered COMMIT can be looked up instead of guessed.
    const ImportOutcome outcome = WriteImport(conn.get(), checked.plan, c.progress, [&] {
      EXPECT_EQ(Connect(again, test::ParamsFor(user, "pw-" + user)), 0);
      return again.get();
    });
    EXPECT_EQ(outcome.status, c.progress ? ImportOutcome::kCancelled : ImportOutcome::kFailed);
    EXPECT_EQ(outcome.text, c.text);
    // The hook refers to locals of this pass, so it must be removed before they go out of scope.
    SetStatementHook(nullptr);
    // Without this, a cut case whose statement never came up could fail for some other reason and
    // still look right.
    EXPECT_EQ(cut, c.cutAt != nullptr);
    EXPECT_EQ(Count("samples"), "0");
    EXPECT_EQ(Count("analysis"), "0");
    // Trail rows belong to the same transaction and must vanish with the data.
    EXPECT_EQ(TrailMark(), mark);
    // IDs handed out before the rollback belong to no stored row, so the plan mustn't keep them.
    for (const SampleRecord& s : checked.plan.samples) EXPECT_EQ(s.ID, 0u);
  }
}

TEST_F(ImportWrite, NewPatientsGoFirstAndTheirSamplesPointAtThem) {
  // Only this file is passed to the check; the samples are found in the file beside it, through
  // the shared "batch" name and the suffix.
  const std::string file = dir_.file("batch.csv");
  test::WriteFileBytes(file, "ID пациента,Фамилия,Имя,Номер карты\r\n1,Сидорова,Анна,К-77\r\n");
  // Three ways to name a patient: ID 1 is the new row of the patients file, 11 is already stored,
  // and the third gives only a card number, K-9.
  test::WriteFileBytes(dir_.file("batch_Образцы.csv"), "ID образца,ID пациента,Номер карты,Тип образца\r\n"
                                                         "1,1,,Кровь\r\n2,11,,Ткань\r\n3,,K-9,Кровь\r\n");
  // A card number is stored in COMMENT behind a byte of value 1, after the ordinary comment text.
  // This gives patient 12 the card that the third sample looks for.
  RootExec("UPDATE Kovra.patients SET COMMENT = CONCAT('a', CHAR(1), 'K-9') WHERE ID = 12");
  const uint64_t mark = TrailMark();
  CheckedFile checked = CheckImportFile(admin(), file, cfg_, StorePlaces(), NormaliseRoleFlags(PRIV_SUPERUSER));
  ASSERT_EQ(checked.plan.problems, std::vector<ImportProblem>{});
  EXPECT_EQ(WriteImport(admin(), checked.plan, nullptr).text, "Добавлено: 1 пациент, 3 образца, 0 анализов.");
  const std::string patient = RootQuery("SELECT ID FROM Kovra.patients WHERE LNAME = '" + Cp("Сидорова") + "'").at(0);
  // Sample 1 must carry the ID the server gave the new patient, not the 1 written in the file.
  EXPECT_EQ(RootQuery("SELECT PATID, TYPE FROM Kovra.samples ORDER BY ID"),
            (std::vector<std::string>{patient + "\t0", "11\t1", "12\t0"}));
  EXPECT_EQ(RootQuery("SELECT COMMENT FROM Kovra.patients WHERE ID = " + patient).at(0), "\x01" + Cp("К-77"));
  // One patient and three samples make four trail rows.
  EXPECT_EQ(RootQuery("SELECT COUNT(*) FROM Kovra.audit_trail WHERE ID > " + std::to_string(mark)).at(0), "4");
}

// What a lost commit is checked by: the row the transaction inserted last
// is stored after a commit, and not after a rollback, for imports of any
// kind of row.
TEST_F(ImportWrite, TheWitnessRowTellsACommitFromARollback) {
  // Stored without analyses of its own, to be the owner for the "analyses alone" case.
  std::vector<SampleRecord> stored = LabRows(1);
  stored[0].analyses.clear();
  ASSERT_EQ(InsertSample(stored[0], admin(), 0), 0);
  const struct {
    const char* name;
    int patients, samples, analyses;  // of stored samples
    // Where the last row goes. Patients are inserted first, then samples, then analyses, so three
    // samples with their 1+2+3 analyses end in "analysis".
    const char* table;
  } kCases[] = {{"patients", 2, 0, 0, "patients"},
                {"samples with analyses", 1, 3, 0, "analysis"},
                {"samples alone", 0, 2, 0, "samples"},
                {"analyses alone", 0, 0, 2, "analysis"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (bool commit : {false, true}) {
      std::vector<PatientRecord> patients(static_cast<size_t>(c.patients), test::MakePatient(Cp("Новый")));
      std::vector<SampleRecord> samples = LabRows(c.samples);
      // LabRows gives every sample at least one analysis, which would move the last row to another
      // table.
      if (c.table == std::string("samples"))
        for (SampleRecord& s : samples) s.analyses.clear();
      std::vector<int> owners(samples.size(), -1);
      std::vector<AnalysisRecord> analyses(static_cast<size_t>(c.analyses));
      for (AnalysisRecord& a : analyses) a.SID = stored[0].ID;
      ImportWitness witness;
      // Cancelling at done == total means all rows, the witness included, were inserted before the
      // rollback.
      const int rc = InsertImportedRows(admin(), {patients, samples, owners, analyses},
                                        [&](int64_t done, int64_t total) { return commit || done < total; }, nullptr,
                                        &witness);
      EXPECT_EQ(rc, commit ? 0 : kImportCancelled);
      ASSERT_NE(witness.table, nullptr);
      EXPECT_STREQ(witness.table, c.table);
      // Starts as the wrong answer, so the test fails if WitnessStored succeeds without setting
      // it.
      bool isStored = !commit;
      ASSERT_EQ(WitnessStored(admin(), witness, isStored), 0);
      EXPECT_EQ(isStored, commit);
    }
  }
}

// Each demo role imports the kinds of row its rights allow, and no others:
// a file holding a kind it may not add is refused whole.
TEST_F(ImportWrite, EachDemoRoleImportsOnlyTheRowsItsRightsAllow) {
  const std::string both = Exported(LabRows(4), TableFormat::kXlsx);
  // Has to come after Exported, which empties the samples table. The analyses-only file then
  // refers to this sample by its real ID.
  std::vector<SampleRecord> stored = LabRows(1);
  stored[0].analyses.clear();
  ASSERT_EQ(InsertSample(stored[0], admin(), 0), 0);
  const std::string analysesOnly = dir_.file("results.csv");
  test::WriteFileBytes(analysesOnly, "ID образца,Тип анализа,Дата анализа,GAPDH\r\n" +
                                         std::to_string(stored[0].ID) + ",ПЦР,01.02.2024,\"0,5\"\r\n");
  // PRIV_EDIT_ANALYSIS_RESULTS is enough to import analyses, as "sokolova" shows, while
  // "kuznetsov" does so with PRIV_ADD_ANALYSES alone.
  const struct {
    const char* name;
    RoleFlags role;
    bool samples, analyses;
  } kRoles[] = {
      {"ivanova", NormaliseRoleFlags(PRIV_SUPERUSER), true, true},
      {"smirnova", NormaliseRoleFlags(PRIV_ADD_PATIENTS | PRIV_EDIT_PATIENT_STATUS | PRIV_EDIT_PATIENT_ANY | PRIV_VIEW_USERS),
       false, false},
      {"petrov", PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL,
       true, true},
      {"sokolova", PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL, false, true},
      {"volkov", PRIV_VIEW_ALL_NONPERSONAL | PRIV_VIEW_USERS, false, false},
      {"kuznetsov", PRIV_ADD_ANALYSES, false, true},
      {"orlov", PRIV_VIEW_USERS, false, false},
  };
  for (const auto& r : kRoles) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(MayImportSamples(r.role), r.samples);
    EXPECT_EQ(MayImportAnalyses(r.role), r.analyses);
    const std::string user = test::UniqueName(r.name);
    ASSERT_EQ(InsertUserOn(admin(), UserRecord{user, "", "", "", "", r.role}, "pw-" + user, 1), 0);
    DbConnection conn;
    ASSERT_EQ(Connect(conn, test::ParamsFor(user, "pw-" + user)), 0);
    // The first file holds 4 samples and 7 analyses and so needs both rights; the second adds one
    // analysis to the stored sample.
    for (const auto& [file, allowed, rows] :
         {std::tuple{both, r.samples && r.analyses, 4 + 7}, std::tuple{analysesOnly, r.analyses, 1}}) {
      SCOPED_TRACE(file);
      const std::string before = Count("samples") + "/" + Count("analysis");
      CheckedFile checked = CheckImportFile(conn.get(), file, cfg_, StorePlaces(), r.role);
      ASSERT_EQ(checked.readFailure, "");
      if (!allowed) {
        ASSERT_FALSE(checked.plan.problems.empty());
        EXPECT_NE(checked.plan.problems.front().what.find("нет права"), std::string::npos)
            << checked.plan.problems.front().what;
        // A plan with problems is refused by the write as well, so a caller that ignores the
        // check's result still adds nothing.
        EXPECT_EQ(WriteImport(conn.get(), checked.plan, nullptr).status, ImportOutcome::kFailed);
        EXPECT_EQ(Count("samples") + "/" + Count("analysis"), before);
        continue;
      }
      ASSERT_EQ(checked.plan.problems, std::vector<ImportProblem>{});
      EXPECT_EQ(checked.plan.rowCount(), rows);
      EXPECT_EQ(WriteImport(conn.get(), checked.plan, nullptr).status, ImportOutcome::kWritten) << mysql_error(conn.get());
      // Rows from earlier roles stay in the tables, hence a comparison with the counts before this
      // import and not with fixed numbers.
      EXPECT_NE(Count("samples") + "/" + Count("analysis"), before);
    }
  }
}

}  // namespace
}  // namespace kovra
