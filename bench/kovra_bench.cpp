// Decoding against raw fetches of the same statement, in one run:
//   kovra_bench PORT ADMIN_PASSWORD_FILE [--generate] [benchmark flags]
// or the cost of replication: the same operations on a single server and
// through a cluster's proxy, in one run, on the same generated data:
//   kovra_bench --cluster PORT ADMIN_PASSWORD_FILE PROXY_PORT CLUSTER_ADMIN_PASSWORD_FILE [benchmark flags]
// Prints "NAME: ratio R.RR (raw X ms, ours Y ms)" per measurement against the
// text protocol's raw fetch, "NAME/binary: ratio R.RR (…)" for the selects
// against the binary protocol's raw fetch, and the peak memory of each
// select, ours and raw, measured in fresh processes.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QLineEdit>

#include "db/combined.h"
#include "db/dblog.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "pages/samples/analysis_edit_logic.h"
#include "pages/shared/value_import.h"

#include <QApplication>
#include <QComboBox>

#include "config/configuration.h"
#include "config/service_account.h"
#include "controls/CWLocationTree.h"
#include "controls/location_paths.h"
#include "db/login_context.h"
#include "frame/Seams.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/samples/samples_edit_logic.h"
#include "pages/search/WCDMain2_AnalysisSearch.h"
#include "pages/search/WCDMain2_SamplesSearch.h"
#include "pages/search/WCDSample.h"
#include "pages/search/WCDSamplesShow.h"
#include "frame/UiText.h"
#include "config/numbers.h"
#include <QImage>
#include <QPainter>
#include "controls/CWListCtrl.h"
#include "app/WCDMain.h"
#include "db/users.h"
#include "pages/patients/WCDMain_Patients.h"
#include "pages/search/WCDPlot.h"
#include "pages/search/table_files.h"
#include "config/cp1251.h"
#include <locale.h>
#include <qcustomplot.h>
#include <xlsxwriter.h>

namespace kovra {
namespace {

constexpr int kSamplesPerPatient = 4, kAnalysesPerSample = 3;
// --scale N: N times the generated data (5,000 patients at 1).
int g_scale = 1;
int Patients() { return 5000 * g_scale; }

// A measurement whose result is not what it should be ends the run, saying where.
[[noreturn]] void CheckFailed(int line) {
  std::fprintf(stderr, "kovra_bench: the check at line %d failed\n", line);
  std::exit(3);
}

ConnectionParams g_params;
std::string g_passwordFile;

DbConnection Open() {
  DbConnection c;
  if (Connect(c, g_params) != 0) {
    std::fprintf(stderr, "cannot connect to the benchmark server\n");
    std::exit(1);
  }
  return c;
}

void Run(MYSQL* c, const std::string& sql) {
  if (mysql_real_query(c, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
    std::fprintf(stderr, "generation refused: %s\n", mysql_error(c));
    std::exit(1);
  }
}

std::string Fixed3(long v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v) / 1000.0, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

// Multi-row INSERTs of `total` rows, `batch` rows per statement.
void InsertRows(MYSQL* c, const char* table, long total, long batch, const std::function<std::string(long)>& row) {
  for (long first = 1; first <= total; first += batch) {
    std::string sql = std::string("INSERT INTO ") + table + " VALUES ";
    for (long id = first; id < first + batch && id <= total; ++id) sql += (id == first ? "" : ",") + row(id);
    Run(c, sql);
  }
}

std::string PatientRow(long id) {
  return "(" + std::to_string(id) + ",'Patient " + std::to_string(id) + "','First','Middle','1960-1-" +
         std::to_string(id % 28 + 1) + "'," + std::to_string(id % 2) + "," + std::to_string(id % 10) +
         ",'diagnosis text','2010-1-1','comment\x01" + std::to_string(id) + "','2011-1-1'," +
         std::to_string(id % 5) + ")";
}

void Generate(MYSQL* c) {
  for (const char* t : {"patients", "samples", "analysis"}) Run(c, std::string("DELETE FROM ") + t);
  const long samples = long(Patients()) * kSamplesPerPatient, analyses = samples * kAnalysesPerSample;
  InsertRows(c, "patients", Patients(), 1000, PatientRow);
  InsertRows(c, "samples", samples, 1000, [](long id) {
    return "(" + std::to_string(id) + ",1,2,'2012-3-5','2012-3-6',1.5,7.25,3,'\\\\All\\\\A\\\\','sample " +
           std::to_string(id) + "',4," + std::to_string((id - 1) / kSamplesPerPatient + 1) + ",5,'2013-1-2')";
  });
  InsertRows(c, "analysis", analyses, 250, [](long id) {
    std::string r = "(" + std::to_string(id) + "," + std::to_string((id - 1) / kAnalysesPerSample + 1) +
                    ",1,'2014-2-3','analysis','extra',1";
    for (long i = 0; i < kResultCount; ++i) r += "," + Fixed3((id * 7919 + i * 104729) % 1000000);
    return r + ")";
  });
}

// The same statement fetched whole, every field touched, nothing decoded.
void RawFetch(MYSQL* c, const std::string& sql) {
  if (mysql_real_query(c, sql.data(), static_cast<unsigned long>(sql.size())) != 0) std::exit(2);
  MYSQL_RES* res = mysql_store_result(c);
  unsigned fields = mysql_num_fields(res);
  unsigned long sum = 0;
  while (MYSQL_ROW row = mysql_fetch_row(res))
    for (unsigned i = 0; i < fields; ++i)
      if (row[i]) sum += static_cast<unsigned char>(row[i][0]);
  benchmark::DoNotOptimize(sum);
  mysql_free_result(res);
}

// The same statement prepared without parameters, executed and streamed row
// by row into buffers typed after its columns (integers, doubles, dates; any
// other column as text, its first 256 bytes), every field touched, nothing
// decoded.
void RawBinaryFetch(MYSQL* c, const std::string& sql) {
  struct Cell {
    union {
      long long integer;
      double real;
      MYSQL_TIME date;
    } value;
    char text[256];
    unsigned long length;
    my_bool isNull, error;
  };
  MYSQL_STMT* stmt = mysql_stmt_init(c);
  if (!stmt || mysql_stmt_prepare(stmt, sql.data(), static_cast<unsigned long>(sql.size())) != 0) std::exit(2);
  MYSQL_RES* meta = mysql_stmt_result_metadata(stmt);
  unsigned fields = mysql_num_fields(meta);
  std::vector<Cell> cells(fields);
  std::vector<MYSQL_BIND> binds(fields);
  for (unsigned i = 0; i < fields; ++i) {
    const MYSQL_FIELD* f = mysql_fetch_field_direct(meta, i);
    MYSQL_BIND& b = binds[i];
    b.is_null = &cells[i].isNull, b.error = &cells[i].error, b.length = &cells[i].length;
    b.buffer = &cells[i].value;
    switch (f->type) {
      case MYSQL_TYPE_TINY: case MYSQL_TYPE_SHORT: case MYSQL_TYPE_INT24: case MYSQL_TYPE_LONG:
      case MYSQL_TYPE_LONGLONG:
        b.buffer_type = MYSQL_TYPE_LONGLONG, b.is_unsigned = (f->flags & UNSIGNED_FLAG) != 0;
        break;
      case MYSQL_TYPE_DOUBLE: b.buffer_type = MYSQL_TYPE_DOUBLE; break;
      case MYSQL_TYPE_DATE: b.buffer_type = MYSQL_TYPE_DATE; break;
      default: b.buffer_type = MYSQL_TYPE_STRING, b.buffer = cells[i].text, b.buffer_length = sizeof cells[i].text;
    }
  }
  mysql_free_result(meta);
  if (mysql_stmt_bind_result(stmt, binds.data()) != 0 || mysql_stmt_execute(stmt) != 0) std::exit(2);
  unsigned long sum = 0;
  for (int rc; (rc = mysql_stmt_fetch(stmt)) == 0 || rc == MYSQL_DATA_TRUNCATED;)
    for (const Cell& cell : cells)
      if (!cell.isNull) sum += cell.length + static_cast<unsigned long>(cell.value.integer);
  benchmark::DoNotOptimize(sum);
  mysql_stmt_close(stmt);
}

SampleFilter BoundsFilter() {
  SampleFilter f;
  f.useAnalysis = f.useRES = 1;
  // Loose bounds on 40 results: most analyses pass, every clause is evaluated.
  for (size_t i = 0; i < 20; ++i) f.RESMin[i] = 0.5, f.RESMax[i + 20] = 999.0;
  return f;
}

// 200 values as an instrument's output is copied: one a line, decimal
// commas, CR LF.
const std::string& ClipboardText() {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < kResultCount; ++i) t += std::to_string(1000 + i) + ",123456789\r\n";
    return t;
  }();
  return text;
}

// Analyses of no sample. The writes add one in every iteration, tens of
// thousands in a run: never part of a read's results, but a read with
// bounds on the results scans the whole analysis table, so every
// repetition ends (outside its timing) by deleting them.
constexpr uint64_t kNoSample = 0;
// The rows the saves rewrite in every iteration: of no sample either, kept.
constexpr uint64_t kRewrittenRows = uint64_t{1} << 62;

// The analysis the clipboard's values make.
AnalysisRecord ImportedAnalysis() {
  AnalysisRecord a;
  a.SID = kNoSample;
  a.RES.fill(-2e30);
  if (ParseClipboardValues(ClipboardText(), a.RES) != kResultCount) CheckFailed(__LINE__);
  return a;
}

// The analyses editor's save of the clipboard's values over the row `id`
// (made on the first call).
void SaveImported(MYSQL* c, uint64_t& id) {
  if (!id) {
    AnalysisRecord a;
    a.SID = kRewrittenRows;
    if (InsertAnalysis(c, a) != 0) CheckFailed(__LINE__);
    id = a.ID;
  }
  AnalysisRecord a = ImportedAnalysis();  // parsed again: the measured import
  a.ID = id;
  a.SID = kRewrittenRows;
  if (ReplaceAnalysisOn(c, a) != 0) CheckFailed(__LINE__);
}

struct Measurement {
  std::string name;
  std::function<void(MYSQL*)> raw, ours;
  bool memory;
  std::function<void(MYSQL*)> rawBinary;  // the selects only
  std::function<void()> prepare = {};  // before the first timed run
};

// The patients page at a size: its own database of that many patients
// (Kovra itself for the generated 5,000), read through the page's service
// connection as a superuser sees it.
constexpr int kLargePatients = 50000;
std::string PatientsDatabase(int patients) { return patients == Patients() ? "Kovra" : "Kovra" + std::to_string(patients); }

// Root's connection, opened once (root.cnf lies beside the password file).
MYSQL* RootForBench() {
  static MYSQL* root = [] {
    const std::string cnf = (std::filesystem::path(g_passwordFile).parent_path() / "root.cnf").string();
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_READ_DEFAULT_FILE, cnf.c_str());
    mysql_options(m, MYSQL_READ_DEFAULT_GROUP, "client");
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "cp1251");
    if (!mysql_real_connect(m, "localhost", nullptr, nullptr, nullptr, 0, nullptr, 0)) {
      std::fprintf(stderr, "cannot connect as root through %s: %s\n", cnf.c_str(), mysql_error(m));
      std::exit(1);
    }
    return m;
  }();
  return root;
}

// Root's query of one value (empty for none or NULL).
std::string RootValue(const std::string& sql) {
  MYSQL* root = RootForBench();
  if (mysql_query(root, sql.c_str()) != 0) CheckFailed(__LINE__);
  MYSQL_RES* r = mysql_store_result(root);
  MYSQL_ROW row = r ? mysql_fetch_row(r) : nullptr;
  std::string value = row && row[0] ? row[0] : "";
  mysql_free_result(r);
  return value;
}

// The server's own clean-up of every row a write replaced or deleted:
// InnoDB purges them in the background, and on two cores that work
// otherwise lands in the timing of whatever runs next (a read a third
// slower now and then). A purge that cannot finish (a transaction still
// open somewhere) is left after a minute.
void WaitForPurge(MYSQL* root) {
  if (mysql_query(root, "SET STATEMENT max_statement_time=60 FOR SET GLOBAL innodb_max_purge_lag_wait=0") != 0)
    std::fprintf(stderr, "waiting for the purge: %s\n", mysql_error(root));
}

// What the writes added (see kNoSample), deleted as root, and the purge.
void DeleteAddedAnalyses() {
  MYSQL* root = RootForBench();
  Run(root, "DELETE FROM Kovra.analysis WHERE SID = " + std::to_string(kNoSample));
  WaitForPurge(root);
}

// The generated data written out before the first measurement: the server
// flushes it in the background otherwise, for minutes after a fresh
// generation, into the timing of the first reads. At most two minutes.
void SettleGeneratedData() {
  MYSQL* root = RootForBench();
  Run(root, "SET GLOBAL innodb_max_dirty_pages_pct_lwm=0.001, GLOBAL innodb_max_dirty_pages_pct=0");
  for (int i = 0; i < 240; ++i) {
    Result res;
    if (Select(root, "SHOW GLOBAL STATUS LIKE 'Innodb_buffer_pool_pages_dirty'", "", 2, res) != 0) break;
    MYSQL_ROW row = res.Fetch();
    if (!row || !row[1] || std::atol(row[1]) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  Run(root, "SET GLOBAL innodb_max_dirty_pages_pct=DEFAULT, GLOBAL innodb_max_dirty_pages_pct_lwm=DEFAULT");
  WaitForPurge(root);
}

// A database of `patients` generated patients beside Kovra, made as root,
// readable by Administrator.
void GeneratePatientsDatabase(int patients) {
  const std::string db = PatientsDatabase(patients);
  MYSQL* root = RootForBench();
  Run(root, "DROP DATABASE IF EXISTS " + db);
  Run(root, "CREATE DATABASE " + db + " CHARACTER SET cp1251");
  Run(root, "CREATE TABLE " + db + ".patients LIKE Kovra.patients");
  InsertRows(root, (db + ".patients").c_str(), patients, 1000, PatientRow);
  for (const char* host : {"%", "localhost"})
    mysql_query(root, ("GRANT SELECT ON " + db + ".* TO 'Administrator'@'" + host + "'").c_str());
}

// One keystroke in the last-name field: "P" and "P*" in turn, the same
// statement either way (every generated patient), filled into the list and
// painted as far as the keystroke made anything stale.
class PatientsPageRun {
 public:
  explicit PatientsPageRun(int patients) : db_(PatientsDatabase(patients)) {}
  void Ours() {
    // The page reads its database through the session's service account;
    // the other measurements' reads keep theirs.
    const ConnectionParams others = Login().serviceParams;
    Login().serviceParams = g_params;
    Login().serviceParams.database = db_;
    if (!page_) Open();
    typed_ = !typed_;
    page_->ui.Get<QLineEdit>(1003)->setText(typed_ ? "P*" : "P");
    QApplication::processEvents();  // the repaint the keystroke asks for
    Login().serviceParams = others;
    if (page_->list()->count() == 0) CheckFailed(__LINE__);
  }
  void Raw() {
    if (!raw_.IsOpen()) {
      ConnectionParams p = g_params;
      p.database = db_;
      if (Connect(raw_, p) != 0) std::exit(1);
    }
    PatientFilter f;
    InitPatientFilter(f);
    f.useNames = 1, f.LNAMEMask = "P*";
    RawFetch(raw_.get(), SelectPatientsSql(f, EscapePlain));
  }

 private:
  void Open() {
    Login().currentUser.ROLE = NormaliseRoleFlags(PRIV_SUPERUSER);
    page_ = std::make_unique<WCDMain_Patients>(nullptr);
    page_->resize(1000, 600);
    page_->show();
    QApplication::processEvents();
  }
  std::string db_;
  std::unique_ptr<WCDMain_Patients> page_;
  DbConnection raw_;
  bool typed_ = false;
};

Measurement PatientsPageMeasurement(int patients) {
  auto run = std::make_shared<PatientsPageRun>(patients);
  return {"PatientsPageRefresh/" + std::to_string(patients), [run](MYSQL*) { run->Raw(); },
          [run](MYSQL*) { run->Ours(); }, false};
}

std::vector<Measurement> Measurements() {
  PatientFilter pf;
  InitPatientFilter(pf);
  SampleFilter none, bounds = BoundsFilter();
  Escape plain = EscapePlain;  // the statements hold no texts that need the connection
  return {
      {"SelectCombined", [=](MYSQL* c) { RawFetch(c, SelectCombinedSql(pf, none, plain)); },
       [=](MYSQL* c) {
         std::vector<SampleRecord> s;
         std::vector<PatientRecord> p;
         int sc = 0, pc = 0;
         if (SelectCombined(c, pf, none, s, sc, p, pc) != 0 || sc == 0) CheckFailed(__LINE__);
         SelectCombined(c, pf, none, s, sc, p, pc);
       },
       true, [=](MYSQL* c) { RawBinaryFetch(c, SelectCombinedSql(pf, none, plain)); }},
      {"SelectSamplesBounds", [=](MYSQL* c) { RawFetch(c, SelectSamplesSql(bounds, plain)); },
       [=](MYSQL* c) {
         std::vector<SampleRecord> s;
         int n = 0;
         if (SelectSamples(bounds, c, s, n) != 0 || n == 0) CheckFailed(__LINE__);
         SelectSamples(bounds, c, s, n);
       },
       true, [=](MYSQL* c) { RawBinaryFetch(c, SelectSamplesSql(bounds, plain)); }},
      {"SelectPatients", [=](MYSQL* c) { RawFetch(c, SelectPatientsSql(pf, plain)); },
       [=](MYSQL* c) {
         std::vector<PatientRecord> p;
         int n = 0;
         if (SelectPatients(pf, c, p, n) != 0 || n == 0) CheckFailed(__LINE__);
         SelectPatients(pf, c, p, n);
       },
       true, [=](MYSQL* c) { RawBinaryFetch(c, SelectPatientsSql(pf, plain)); }},
      {"InsertAnalysis",
       [](MYSQL* c) {
         AnalysisRecord a;
         a.SID = kNoSample;
         std::string sql = InsertAnalysisSql(a, EscapeOn(c));
         if (mysql_real_query(c, sql.data(), static_cast<unsigned long>(sql.size())) != 0) std::exit(2);
         RawFetch(c, "SELECT LAST_INSERT_ID();");
       },
       [](MYSQL* c) {
         AnalysisRecord a;
         a.SID = kNoSample;
         if (InsertAnalysis(c, a) != 0) CheckFailed(__LINE__);
       },
       false},
      // The analyses editor's day: clipboard text through to the saved row
      // (parsed, then the row replaced in one transaction), against the
      // INSERT of the same row.
      {"ImportAndSave",
       [](MYSQL* c) {
         static const std::string sql = InsertAnalysisSql(ImportedAnalysis(), EscapePlain);
         if (mysql_real_query(c, sql.data(), static_cast<unsigned long>(sql.size())) != 0) std::exit(2);
       },
       [](MYSQL* c) {
         static uint64_t id = 0;
         SaveImported(c, id);
       },
       false},
  };
}

// ---- the audit trail ----

// Kovra keeps its trail: triggers write every changed row into audit_trail.
// Two databases beside it hold the same analysis table, one without a trail
// and one WITH SYSTEM VERSIONING (the server keeping old rows itself, the
// alternative to triggers), made as root.
const char* const kNoTrail = "KovraNoTrail";
const char* const kVersioned = "KovraVersioned";

void GenerateTrailDatabases() {
  MYSQL* root = RootForBench();
  for (const char* db : {kNoTrail, kVersioned}) {
    Run(root, std::string("DROP DATABASE IF EXISTS ") + db);
    Run(root, std::string("CREATE DATABASE ") + db + " CHARACTER SET cp1251");
    Run(root, std::string("CREATE TABLE ") + db + ".analysis LIKE Kovra.analysis");
    for (const char* host : {"%", "localhost"})
      Run(root, std::string("GRANT SELECT, INSERT, DELETE ON ") + db + ".analysis TO 'Administrator'@'" + host + "'");
  }
  Run(root, std::string("ALTER TABLE ") + kVersioned + ".analysis ADD SYSTEM VERSIONING");
}

// Administrator's connection to a database, opened once.
MYSQL* On(const std::string& db) {
  static std::map<std::string, DbConnection> open;
  DbConnection& c = open[db];
  if (!c.IsOpen()) {
    ConnectionParams p = g_params;
    p.database = db;
    if (Connect(c, p) != 0) std::exit(1);
  }
  return c.get();
}

// The new analysis of the editor's "Добавить", in a database.
void AddAnalysisIn(const std::string& db) {
  AnalysisRecord a;
  a.SID = kNoSample;
  if (InsertAnalysis(On(db), a) != 0) CheckFailed(__LINE__);
}

// The editor's save of a changed analysis, in a database: one of its
// results changes each time.
void ReplaceAnalysisIn(const std::string& db) {
  static std::map<std::string, AnalysisRecord> rows;
  auto [it, made] = rows.try_emplace(db);
  AnalysisRecord& a = it->second;
  if (made) {
    a = ImportedAnalysis();
    a.SID = kRewrittenRows;
    if (InsertAnalysis(On(db), a) != 0) CheckFailed(__LINE__);
  }
  a.RES[7] += 0.5;
  if (ReplaceAnalysisOn(On(db), a) != 0) CheckFailed(__LINE__);
}

std::vector<Measurement> TrailMeasurements() {
  return {
      {"TrailInsertAnalysis", [](MYSQL*) { AddAnalysisIn(kNoTrail); }, [](MYSQL*) { AddAnalysisIn("Kovra"); }, false},
      {"TrailReplaceAnalysis", [](MYSQL*) { ReplaceAnalysisIn(kNoTrail); }, [](MYSQL*) { ReplaceAnalysisIn("Kovra"); },
       false},
      {"VersionedInsertAnalysis", [](MYSQL*) { AddAnalysisIn(kNoTrail); }, [](MYSQL*) { AddAnalysisIn(kVersioned); },
       false},
      {"VersionedReplaceAnalysis", [](MYSQL*) { ReplaceAnalysisIn(kNoTrail); },
       [](MYSQL*) { ReplaceAnalysisIn(kVersioned); }, false},
  };
}

double Number(const std::string& value) { return value.empty() ? 0 : std::stod(value); }

// What one changed analysis adds to the trail, and to a system-versioned
// table, on disk: the growth of the table's data and indexes over a
// thousand saves, after the server counted its pages again.
void TrailGrowth() {
  MYSQL* root = RootForBench();
  auto bytes = [&](const std::string& db, const char* table) {
    Run(root, "ANALYZE TABLE " + db + "." + table);
    mysql_free_result(mysql_store_result(root));  // its report
    return Number(RootValue("SELECT DATA_LENGTH + INDEX_LENGTH FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                            db + "' AND TABLE_NAME = '" + table + "'"));
  };
  constexpr int kSaves = 1000;
  const double trail0 = bytes("Kovra", "audit_trail"), versioned0 = bytes(kVersioned, "analysis");
  for (int i = 0; i < kSaves; ++i) ReplaceAnalysisIn("Kovra"), ReplaceAnalysisIn(kVersioned);
  const double trail = (bytes("Kovra", "audit_trail") - trail0) / kSaves;
  const double versioned = (bytes(kVersioned, "analysis") - versioned0) / kSaves;
  const double json = 2 * Number(RootValue(  // a save writes two trail rows
                               "SELECT AVG(IFNULL(LENGTH(OLD_ROW), 0) + IFNULL(LENGTH(NEW_ROW), 0)) FROM (SELECT OLD_ROW, "
                               "NEW_ROW FROM Kovra.audit_trail WHERE TABLE_NAME = 'analysis' ORDER BY ID DESC LIMIT 1000) last"));
  std::printf("TrailGrowth: %.0f bytes on disk per saved analysis (its JSON: %.0f bytes uncompressed); "
              "system versioning: %.0f bytes\n",
              trail, json, versioned);
}

// ---- samples editor ----

// A data folder of its own with 10,000 location folders: 10 freezers, 9
// shelves each, 110 boxes on every shelf.
bool g_locationsMade = false;

const std::string& LocationsDataFolder() {
  static const std::string dir = [] {
    g_locationsMade = true;
    std::string d = (std::filesystem::temp_directory_path() / ("kovra-bench-locations-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(d);
    for (int f = 1; f <= 10; ++f)
      for (int s = 1; s <= 9; ++s)
        for (int b = 1; b <= 110; ++b)
          std::filesystem::create_directories(d + "/Locations/Морозильник " + std::to_string(f) + " (-80)/Полка " +
                                              std::to_string(s) + "/Коробка " + std::to_string(b));
    return d;
  }();
  return dir;
}

// The page of a superuser, its patient fields matching 250 patients (1,000
// samples with 3,000 analyses), nothing chosen in the patient combo, so that
// "=>" loads them all.
// Logged in as a superuser, as the pages expect, once.
void LogInForPages() {
  static const bool done = [] {
    seams::SetTestMode(true);
    Configuration cfg;
    cfg.dataFolder = LocationsDataFolder();
    SetAppConfig(cfg);
    LoginContext& lc = Login();
    lc.connection = Open();
    lc.currentUser.ROLE = NormaliseRoleFlags(PRIV_SUPERUSER);
    ServiceAccount service;
    LoadServiceAccount(std::filesystem::path(g_passwordFile).parent_path().string(), service);
    lc.serviceParams = g_params;
    lc.serviceParams.user = service.user;
    lc.serviceParams.password = service.password;
    return true;
  }();
  (void)done;
}

WCDMain2_SamplesEdit& SamplesPage() {
  static WCDMain2_SamplesEdit* page = [] {
    LogInForPages();
    auto* p = new WCDMain2_SamplesEdit(nullptr);
    p->ui.SetText(1003, "Patient 1???");
    p->ui.SetText(1001, "8.1.1960-14.1.1960");
    p->ui.SetSelection(1000, -1);
    return p;
  }();
  return *page;
}

std::string SamplesEditorSql() {
  PatientSelection s;
  s.lname.text = "Patient 1???";
  s.birth = "8.1.1960-14.1.1960";
  SampleFilter sf;
  ClearSampleFilter(sf);
  sf.LOCDESCRMask = sf.DESCRMask = "*";
  return SelectCombinedSql(BuildSamplesPatientFilter(s, true), sf, EscapePlain);
}

// The distinct samples the samples editor's statement finds (column 12 is
// the sample's ID), read once: what "=>" must list.
size_t SamplesEditorCount() {
  static const size_t n = [] {
    DbConnection c = Open();
    const std::string sql = SamplesEditorSql();
    if (mysql_real_query(c.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0) CheckFailed(__LINE__);
    MYSQL_RES* r = mysql_store_result(c.get());
    std::set<std::string> ids;
    while (MYSQL_ROW row = r ? mysql_fetch_row(r) : nullptr) ids.insert(row[12] ? row[12] : "");
    if (r) mysql_free_result(r);
    return ids.size();
  }();
  return n;
}

std::vector<Measurement> SamplesMeasurements() {
  std::vector<Measurement> m = {
      {"SamplesEditorLoad", [](MYSQL* c) { RawFetch(c, SamplesEditorSql()); },
       [](MYSQL*) {
         WCDMain2_SamplesEdit& page = SamplesPage();
         page.OnLoadSamples();
         const size_t n = SamplesEditorCount();
         if (n == 0 || page.samples().size() != n || static_cast<size_t>(page.ui.Count(1156)) != n)
           CheckFailed(__LINE__);
       },
       false, nullptr, [] { SamplesPage(), SamplesEditorCount(); }},
      {"LocationTreeLoad",
       [](MYSQL*) {
         size_t n = 0;
         for (auto it = std::filesystem::recursive_directory_iterator(LocationsFolder(LocationsDataFolder()));
              it != std::filesystem::recursive_directory_iterator(); ++it)
           n += it->is_directory() ? 1 : 0;
         if (n != 10000) CheckFailed(__LINE__);
       },
       [](MYSQL*) {
         static CWLocationTree tree;
         tree.LoadLocations(LocationsDataFolder());
         if (tree.root()->childCount() != 10) CheckFailed(__LINE__);
       },
       false, nullptr, [] { LocationsDataFolder(); }},
      PatientsPageMeasurement(Patients()),
  };
  // At scale 10 Kovra itself holds the large list.
  if (Patients() != kLargePatients) m.push_back(PatientsPageMeasurement(kLargePatients));
  return m;
}

// ---- search pages and results windows ----

WCDMain2_SamplesSearch& SampleSearchPage() {
  static WCDMain2_SamplesSearch* page = [] {
    LogInForPages();
    return new WCDMain2_SamplesSearch(nullptr);
  }();
  return *page;
}

// The analysis search page with the bench's 40 result bounds typed in.
WCDMain2_AnalysisSearch& AnalysisSearchPage() {
  static WCDMain2_AnalysisSearch* page = [] {
    LogInForPages();
    auto* p = new WCDMain2_AnalysisSearch(nullptr);
    const SampleFilter bounds = BoundsFilter();
    for (int i = 0; i < kResultCount; ++i) {
      const double lo = bounds.RESMin[static_cast<size_t>(i)], hi = bounds.RESMax[static_cast<size_t>(i)];
      if (lo == -2e30 && hi == 2e30) continue;
      p->OnScroll(ScrollAction::Thumb, std::min(i, WCDMain2_AnalysisSearch::kLastFirstRow));
      const int row = i - p->firstRow();
      if (lo != -2e30) p->ui.SetText(1039 + row, FormatG(lo));
      if (hi != 2e30) p->ui.SetText(1050 + row, FormatG(hi));
    }
    return p;
  }();
  return *page;
}

std::string PlainSearchSql() {
  PatientFilter pf;
  InitPatientFilter(pf);
  SampleFilter sf;
  ClearSampleFilter(sf);
  return SelectCombinedSql(pf, sf, EscapePlain);
}

// Every generated sample (20,000), as a search hands them to a window.
const std::vector<SampleRecord>& AllSamples() {
  static const std::vector<SampleRecord> all = [] {
    auto found = SampleSearchPage().SearchBySamplePage();
    if (!found || found->size() != size_t(Patients()) * kSamplesPerPatient) CheckFailed(__LINE__);
    return *found;
  }();
  return all;
}

// A card of a window on the first hundred samples, painted once.
WCDSample* ResultsCard() {
  static WCDSample* card = [] {
    static ResultsLinks links;
    std::vector<SampleRecord> some(AllSamples().begin(), AllSamples().begin() + 100);
    auto* window = new WCDSamplesShow(nullptr, some, links);
    window->resize(600, 700);
    window->cards().front()->grab();
    return window->cards().front();
  }();
  return card;
}

// The whole-collection search cancelled from its dialog 200 ms into its
// read, as a user would at this size of data: its statement must leave the
// server's process list, and the next search must find every sample.
void CancelledSearch() {
  using Clock = std::chrono::steady_clock;
  auto msSince = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); };
  WCDMain2_SamplesSearch& page = SampleSearchPage();
  constexpr int64_t kStep = 4;  // the dialog's steps are 50 ms
  seams::CancelProgressAt(kStep);
  const auto start = Clock::now();
  if (page.SearchBySamplePage() || seams::Progresses().back().cancelledAt != kStep) CheckFailed(__LINE__);
  const double back = msSince(start);
  const std::string running = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '" +
                              Login().serviceParams.user + "' AND INFO IS NOT NULL";
  const auto asked = Clock::now();
  while (RootValue(running) != "0") {
    if (msSince(asked) > 5000) CheckFailed(__LINE__);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double gone = msSince(asked);
  const auto again = Clock::now();
  const auto found = page.SearchBySamplePage();
  if (!found || found->size() != size_t(Patients()) * kSamplesPerPatient) CheckFailed(__LINE__);
  std::printf("SearchToResults/plain cancelled at 200 ms: the page back %.0f ms after the search began, its statement "
              "gone from the server's process list %.0f ms later; the next search found all %zu samples in %.0f ms\n",
              back, gone, found->size(), msSince(again));
}

std::vector<Measurement> ResultsMeasurements() {
  return {
      {"SearchToResults/plain", [](MYSQL* c) { RawFetch(c, PlainSearchSql()); },
       [](MYSQL*) {
         auto found = SampleSearchPage().SearchBySamplePage();
         if (!found || found->size() != size_t(Patients()) * kSamplesPerPatient) CheckFailed(__LINE__);
       },
       true, [](MYSQL* c) { RawBinaryFetch(c, PlainSearchSql()); }, [] { SampleSearchPage(); }},
      {"SearchToResults/bounds", [](MYSQL* c) { RawFetch(c, SelectSamplesSql(BoundsFilter(), EscapePlain)); },
       [](MYSQL*) {
         auto kept = AnalysisSearchPage().FindSamples();
         if (!kept || kept->empty()) CheckFailed(__LINE__);
       },
       true, [](MYSQL* c) { RawBinaryFetch(c, SelectSamplesSql(BoundsFilter(), EscapePlain)); },
       [] { AnalysisSearchPage(); }},
      // A window on every sample, from its creation to the first painted
      // cards, against the raw reads of their patients one by one.
      {"ResultsWindowOpen",
       [](MYSQL* c) {
         for (long id = 1; id <= Patients(); ++id) RawFetch(c, "SELECT * FROM patients WHERE ID = " + std::to_string(id) + ";");
       },
       [](MYSQL*) {
         ResultsLinks links;
         WCDSamplesShow window(nullptr, AllSamples(), links);
         window.resize(1000, 600);
         for (WCDSample* card : window.cards()) benchmark::DoNotOptimize(card->grab());
       },
       false, nullptr, [] { AllSamples(); }},
      // One card's paint with its result rows, against drawing the same
      // lines of text with a plain painter.
      {"CardPaint",
       [](MYSQL*) {
         static WCDSample& card = *ResultsCard();
         QImage image(card.size(), QImage::Format_RGB32);
         QPainter p(&image);
         p.setFont(card.font());
         int y = 20;
         for (const std::string& line : card.shownTexts()) p.drawText(2, y += 18, FromCp(line));
       },
       [](MYSQL*) {
         static WCDSample& card = *ResultsCard();
         QImage image(card.size(), QImage::Format_RGB32);
         card.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);  // its own paint, no children
       },
       false, nullptr, [] { ResultsCard(); }},
  };
}

// ---- from the login button to the main window ----

// How many storage-place trees a main window loads: the raw side walks the
// locations folder as often.
size_t& LoginLocationTrees() {
  static size_t trees = 0;
  return trees;
}

// What the login button does for a superuser: the user's connection, its
// record read over the service account, and a main window whose pages have
// all filled their lists, shown and painted.
void LogInToMainWindow() {
  LogInForPages();
  LoginContext& lc = Login();
  lc.connection.Close();
  ConnectionParams user = g_params;
  if (Connect(lc.connection, user) != 0) std::exit(1);
  lc.serviceParams.applicationUser = user.user;
  UserRecord record;
  if (LoadUserRecord(&lc.serviceParams, user.user, record) != 0) CheckFailed(__LINE__);
  lc.currentUser.ROLE = NormaliseRoleFlags(PRIV_SUPERUSER);  // every page
  WCDMain main(nullptr);
  main.resize(1100, 700);
  main.show();
  QApplication::processEvents();
  benchmark::DoNotOptimize(main.grab());
  static const size_t trees = [&] { return static_cast<size_t>(main.findChildren<CWLocationTree*>().size()); }();
  LoginLocationTrees() = trees;
}

// The selects a login makes, in either protocol, as the server's general
// log saw them once: the raw side runs the same on one connection.
const std::vector<std::string>& LoginSelects() {
  static const std::vector<std::string> selects = [] {
    MYSQL* root = RootForBench();
    Run(root, "SET GLOBAL log_output = 'TABLE'");
    Run(root, "TRUNCATE TABLE mysql.general_log");
    Run(root, "SET GLOBAL general_log = ON");
    LogInToMainWindow();
    Run(root, "SET GLOBAL general_log = OFF");
    Run(root, "SELECT argument FROM mysql.general_log WHERE command_type IN ('Query', 'Execute') "
              "AND user_host NOT LIKE 'root%' AND argument LIKE 'SELECT%' ORDER BY event_time");
    std::vector<std::string> sql;
    MYSQL_RES* r = mysql_store_result(root);
    while (MYSQL_ROW row = r ? mysql_fetch_row(r) : nullptr) sql.emplace_back(row[0], mysql_fetch_lengths(r)[0]);
    if (r) mysql_free_result(r);
    if (sql.empty()) CheckFailed(__LINE__);
    std::printf("LoginToMainWindow: %zu selects, %zu storage-place trees\n", sql.size(), LoginLocationTrees());
    return sql;
  }();
  return selects;
}

std::vector<Measurement> LoginMeasurements() {
  return {
      {"LoginToMainWindow",
       [](MYSQL*) {
         DbConnection c = Open();
         for (const std::string& sql : LoginSelects()) RawFetch(c.get(), sql);
         for (size_t t = 0; t < LoginLocationTrees(); ++t) {
           size_t n = 0;
           for (auto it = std::filesystem::recursive_directory_iterator(LocationsFolder(LocationsDataFolder()));
                it != std::filesystem::recursive_directory_iterator(); ++it)
             n += it->is_directory() ? 1 : 0;
           benchmark::DoNotOptimize(n);
         }
       },
       [](MYSQL*) { LogInToMainWindow(); }, false, nullptr, [] { LoginSelects(); }},
  };
}

// ---- table export and plots ----

// The window on every generated sample, opened once: its samples and their
// patients are what an export writes and a plot draws.
WCDSamplesShow& AllSamplesWindow() {
  static WCDSamplesShow* window = [] {
    static ResultsLinks links;
    auto* w = new WCDSamplesShow(nullptr, AllSamples(), links);
    w->resize(1000, 600);
    return w;
  }();
  return *window;
}

// The first n samples of the window and their patients, as an export job.
struct ExportData {
  std::vector<SampleRecord> samples;
  std::vector<PatientRecord> patients;
  TableExportJob job;
};
const ExportData& ExportDataOf(size_t n) {
  static std::map<size_t, std::unique_ptr<ExportData>> made;
  std::unique_ptr<ExportData>& d = made[n];
  if (!d) {
    d = std::make_unique<ExportData>();
    WCDSamplesShow& w = AllSamplesWindow();
    d->samples.assign(w.samples().begin(), w.samples().begin() + static_cast<std::ptrdiff_t>(n));
    for (size_t i = 0; i < n; ++i) d->patients.push_back(w.patientOf(static_cast<int>(i)));
    d->job.samples = &d->samples;
    d->job.patients = &d->patients;
    d->job.config = &AppConfig();
    d->job.fields = ExportFieldsFor(Login().currentUser.ROLE);
    d->job.tempFolder = std::filesystem::temp_directory_path().string();
  }
  return *d;
}

// Files beside each other on one disk: ours and the baselines write to the
// same folder, each over its previous file.
const std::string& ExportFolder() {
  static const std::string dir = [] {
    std::string d = (std::filesystem::temp_directory_path() / ("kovra-bench-export-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

void ExportOurs(size_t n, TableFormat format) {
  const std::string path = ExportFolder() + (format == TableFormat::kCsv ? "/ours.csv" : "/ours.xlsx");
  if (ExportTables(ExportDataOf(n).job, format, path, [](int64_t, int64_t) { return true; }).status !=
      TableExportOutcome::kWritten)
    CheckFailed(__LINE__);
}

// The same tables' values written plainly: numbers by to_chars, dates and
// texts as they are, the code lists' names looked up, no quoting, no
// conversion, straight into a buffered file.
void PlainCsvWrite(size_t n) {
  const ExportData& d = ExportDataOf(n);
  const ExportNames names(AppConfig());
  const std::vector<AnalysisTable> tables = PlanAnalysisTables(d.samples, AppConfig());
  std::string line;
  char buf[32];
  auto number = [&](double v) { line.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr); };
  auto id = [&](uint64_t v) { line.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr); };
  auto date = [&](const DbDate& x) {
    id(static_cast<uint64_t>(x.year)), line += '-', id(static_cast<uint64_t>(x.month)), line += '-',
        id(static_cast<uint64_t>(x.day));
  };
  auto name = [&](const std::vector<std::string>& list, int32_t code) {
    if (code >= 0 && static_cast<size_t>(code) < list.size()) line += list[static_cast<size_t>(code)];
  };
  auto sample = [&](size_t i) {
    const SampleRecord& s = d.samples[i];
    const PatientRecord& p = d.patients[i];
    id(s.ID), line += ',', id(s.PATID), line += ',';
    line += p.LNAME, line += ',', line += p.FNAME, line += ',', line += p.MNAME, line += ',', date(p.BDATE), line += ',';
    name(names.sampleTypes, s.TYPE), line += ',', name(names.sources, s.SOURCETYPE), line += ',';
    date(s.SDATE), line += ',', date(s.RDATE), line += ',', number(s.RNAQ), line += ',', number(s.RIN), line += ',';
    name(names.conditions, s.LOCTYPE), line += ',', name(names.forms, s.SFORM), line += ',', date(s.STORDATE);
    line += ',', line += s.LOCDESCR, line += ',', line += s.DESCR;
  };
  auto file = [&](const std::string& path, const std::function<void(FILE*)>& rows) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::exit(2);
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    rows(f);
    if (std::fclose(f) != 0) std::exit(2);
  };
  auto flush = [&](FILE* f) {
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
    line.clear();
  };
  file(ExportFolder() + "/plain.csv", [&](FILE* f) {
    for (size_t i = 0; i < d.samples.size(); ++i) sample(i), flush(f);
  });
  for (const AnalysisTable& t : tables)
    file(ExportFolder() + "/plain_" + std::to_string(t.type) + ".csv", [&](FILE* f) {
      for (size_t i = 0; i < d.samples.size(); ++i)
        for (const AnalysisRecord& a : d.samples[i].analyses) {
          if (a.TYPE != t.type) continue;
          sample(i), line += ',', id(a.ID), line += ',', name(names.analysisTypes, a.TYPE), line += ',';
          date(a.ADATE), line += ',', line += a.DESCR;
          for (size_t r = 0; r < t.resultHeads.size(); ++r) line += ',', number(a.RES[r]);
          flush(f);
        }
    });
}

// The same cells through libxlsxwriter alone: a constant-memory workbook,
// a sheet per table, each cell written as it comes from the records.
void BareXlsxWrite(size_t n) {
  const ExportData& d = ExportDataOf(n);
  const ExportNames names(AppConfig());
  const std::vector<AnalysisTable> tables = PlanAnalysisTables(d.samples, AppConfig());
  locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  locale_t old = uselocale(c);
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  const std::string path = ExportFolder() + "/bare.xlsx";
  lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
  lxw_format* dates = workbook_add_format(wb);
  format_set_num_format(dates, "yyyy-mm-dd");
  lxw_worksheet* ws = nullptr;
  lxw_row_t row = 0;
  lxw_col_t col = 0;
  std::string text;
  auto str = [&](const std::string& cp1251) {
    text = Cp1251ToUtf8(cp1251);
    worksheet_write_string(ws, row, col++, text.c_str(), nullptr);
  };
  auto code = [&](const std::vector<std::string>& list, int32_t v) {
    if (v >= 0 && static_cast<size_t>(v) < list.size())
      worksheet_write_string(ws, row, col, list[static_cast<size_t>(v)].c_str(), nullptr);
    ++col;
  };
  auto num = [&](double v) { worksheet_write_number(ws, row, col++, v, nullptr); };
  auto date = [&](const DbDate& x) {
    lxw_datetime dt{x.year, x.month, x.day, 0, 0, 0};
    worksheet_write_datetime(ws, row, col++, &dt, dates);
  };
  auto sample = [&](size_t i) {
    const SampleRecord& s = d.samples[i];
    const PatientRecord& p = d.patients[i];
    col = 0;
    num(static_cast<double>(s.ID)), num(static_cast<double>(s.PATID)), str(p.LNAME), str(p.FNAME), str(p.MNAME);
    date(p.BDATE), code(names.sampleTypes, s.TYPE), code(names.sources, s.SOURCETYPE), date(s.SDATE), date(s.RDATE);
    num(s.RNAQ), num(s.RIN), code(names.conditions, s.LOCTYPE), code(names.forms, s.SFORM), date(s.STORDATE);
    str(s.LOCDESCR), str(s.DESCR);
  };
  ws = workbook_add_worksheet(wb, "samples");
  for (size_t i = 0; i < d.samples.size(); ++i, ++row) sample(i);
  for (const AnalysisTable& t : tables) {
    ws = workbook_add_worksheet(wb, ("type" + std::to_string(t.type)).c_str());
    row = 0;
    for (size_t i = 0; i < d.samples.size(); ++i)
      for (const AnalysisRecord& a : d.samples[i].analyses) {
        if (a.TYPE != t.type) continue;
        sample(i);
        num(static_cast<double>(a.ID)), code(names.analysisTypes, a.TYPE), date(a.ADATE), str(a.DESCR);
        for (size_t r = 0; r < t.resultHeads.size(); ++r) num(a.RES[r]);
        ++row;
      }
  }
  if (workbook_close(wb) != LXW_NO_ERROR) std::exit(2);
  uselocale(old);
  freelocale(c);
}

// The analyses of the first type the window offers, counted from the window
// before the measurement rather than taken from what was generated.
size_t g_histogramAnalyses = 0;

void CountHistogramAnalyses() {
  const WCDSamplesShow& w = AllSamplesWindow();
  if (w.valuedResults().empty()) CheckFailed(__LINE__);
  const int32_t type = w.valuedResults().front().type;
  g_histogramAnalyses = 0;
  for (const SampleRecord& s : w.samples())
    for (const AnalysisRecord& a : s.analyses) g_histogramAnalyses += a.TYPE == type;
}

// The "График" window on every analysis (60,000 at scale 1): the histogram of one result, from
// the window's creation to its first painted plot; against reading the same
// values from the records and binning them.
void PlotHistogramOurs() {
  WCDPlot plot(&AllSamplesWindow());
  plot.resize(DlgToPixels(520, 320));
  plot.show();
  benchmark::DoNotOptimize(plot.plot()->grab());
  const PlotValues& v = plot.values();
  if (v.points.empty() || v.points.size() + static_cast<size_t>(v.missing) != g_histogramAnalyses) CheckFailed(__LINE__);
}

void ReadAndBin() {
  const std::vector<SampleRecord>& samples = AllSamplesWindow().samples();
  std::vector<double> values;
  for (const SampleRecord& s : samples)
    for (const AnalysisRecord& a : s.analyses) values.push_back(a.RES[0]);
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  const int bins = 79;
  std::vector<int> counts(bins);
  const double width = (*hi - *lo) / bins;
  for (double v : values) ++counts[static_cast<size_t>(std::min(bins - 1, static_cast<int>((v - *lo) / width)))];
  benchmark::DoNotOptimize(counts.data());
}

std::vector<Measurement> ExportMeasurements() {
  std::vector<Measurement> out;
  for (size_t n : {size_t{2000}, size_t(Patients()) * kSamplesPerPatient}) {
    const std::string count = std::to_string(n);
    out.push_back({"ExportCsv/" + count, [n](MYSQL*) { PlainCsvWrite(n); }, [n](MYSQL*) { ExportOurs(n, TableFormat::kCsv); },
                   true, nullptr, [n] { ExportDataOf(n); }});
    out.push_back({"ExportXlsx/" + count, [n](MYSQL*) { BareXlsxWrite(n); },
                   [n](MYSQL*) { ExportOurs(n, TableFormat::kXlsx); }, true, nullptr, [n] { ExportDataOf(n); }});
  }
  // Named, as the exports are, by the size it ran at: every generated analysis.
  const std::string analyses = std::to_string(Patients() * kSamplesPerPatient * kAnalysesPerSample);
  out.push_back({"PlotHistogram/" + analyses, [](MYSQL*) { ReadAndBin(); }, [](MYSQL*) { PlotHistogramOurs(); }, false,
                 nullptr, [] { CountHistogramAnalyses(); }});
  return out;
}

long StatusKb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return 0;
}

// The bytes a search's records take in memory: the array, the samples'
// analyses and every text longer than a string holds in place.
size_t RecordsBytes(const std::vector<SampleRecord>& samples) {
  auto heap = [](const std::string& s) { return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0; };
  size_t n = samples.capacity() * sizeof(SampleRecord);
  for (const SampleRecord& s : samples) {
    n += heap(s.LOCDESCR) + heap(s.DESCR) + s.analyses.capacity() * sizeof(AnalysisRecord);
    for (const AnalysisRecord& a : s.analyses) n += heap(a.DESCR) + heap(a.EXTRADESCR);
  }
  return n;
}

// Peak resident memory an operation adds, measured in a fresh process (a
// forked child would reuse the heap pages its parent already holds).
int PeakMode(const std::vector<Measurement>& all, const std::string& name, const std::string& variant) {
  for (const auto& m : all) {
    if (m.name != name) continue;
    DbConnection c = Open();
    if (m.prepare) m.prepare();
    // What preparing took is not the operation's: the high-water mark
    // starts again from here.
    std::ofstream("/proc/self/clear_refs") << "5";
    long before = StatusKb("VmRSS:");
    (variant == "raw" ? m.raw : variant == "rawbinary" ? m.rawBinary : m.ours)(c.get());
    std::printf("%ld\n", StatusKb("VmHWM:") - before);
    if (g_locationsMade) std::filesystem::remove_all(LocationsDataFolder());
    std::filesystem::remove_all(ExportFolder());
    return 0;
  }
  return 1;
}

long PeakKb(const std::string& self, const std::string& name, const char* variant) {
  std::string cmd = "'" + self + "' " + std::to_string(g_params.port) + " '" + g_passwordFile + "' --peak " +
                    name + " " + variant + " --scale " + std::to_string(g_scale);
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  long kb = -1;
  if (std::fscanf(p, "%ld", &kb) != 1) kb = -1;
  pclose(p);
  return kb;
}

// Keeps the real time per iteration of every benchmark, by name: the median
// of its repetitions when there are several.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        ms[name] = r.GetAdjustedRealTime(), cpu[name] = r.GetAdjustedCPUTime(), median.insert(name);
      } else if (r.run_type == Run::RT_Iteration && !median.count(name)) {
        ms[name] = r.GetAdjustedRealTime(), cpu[name] = r.GetAdjustedCPUTime();
      }
    }
  }
  std::map<std::string, double> ms;
  std::map<std::string, double> cpu;  // the client's own: every thread of this process
  std::set<std::string> median;
};

// Each read and its raw binary fetch back to back, taking turns at going
// first, and the median of the pairs' ratios. The server's speed here comes
// in phases of several executions; a pair shares its phase, where two
// medians taken minutes apart need not.
constexpr int kPairs = 7;

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PairedRatios(const Measurement& m, MYSQL* c) {
  if (m.prepare) m.prepare();
  auto timed = [c](const std::function<void(MYSQL*)>& fn) {
    const double cpu = ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    fn(c);
    return std::pair{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                     ProcessCpuMs() - cpu};
  };
  std::vector<double> wall, cpu;
  for (int i = 0; i < kPairs; ++i) {
    std::pair<double, double> raw, ours;
    if (i % 2) {
      ours = timed(m.ours), raw = timed(m.rawBinary);
    } else {
      raw = timed(m.rawBinary), ours = timed(m.ours);
    }
    wall.push_back(ours.first / raw.first), cpu.push_back(ours.second / raw.second);
  }
  DeleteAddedAnalyses();
  std::printf("%s/binary, %d pairs back to back: median ratio %.2f (%.2f to %.2f); client CPU ratio %.2f (%.2f to %.2f)\n",
              m.name.c_str(), kPairs, Median(wall), *std::min_element(wall.begin(), wall.end()),
              *std::max_element(wall.begin(), wall.end()), Median(cpu), *std::min_element(cpu.begin(), cpu.end()),
              *std::max_element(cpu.begin(), cpu.end()));
  std::fflush(stdout);
}

// ---- a cluster against a single server ----

// The server a cluster measurement runs on: its address, Administrator's
// and the service account's parameters (service.cnf beside the password
// file), TLS verified against the CA of its folder.
struct Target {
  std::string name;
  ConnectionParams admin, service;
};

Target MakeTarget(const std::string& name, int port, const std::string& passwordFile) {
  Target t;
  t.name = name;
  t.admin.host = "127.0.0.1";
  t.admin.port = port;
  t.admin.user = "Administrator";
  t.admin.database = "Kovra";
  std::ifstream(passwordFile) >> t.admin.password;
  const std::string dir = std::filesystem::path(passwordFile).parent_path().string();
  t.admin.tls.ca = dir + "/tls/ca.pem";
  ServiceAccount service;
  LoadServiceAccount(dir, service);
  t.service = t.admin;
  t.service.user = service.user;
  t.service.password = service.password;
  return t;
}

// The four operations of the cluster comparison, each on the target's own
// connection (the search: the page's service connection to the target).
std::vector<std::pair<std::string, std::function<void(const Target&, MYSQL*)>>> ClusterOperations() {
  return {
      {"InsertAnalysis",
       [](const Target&, MYSQL* c) {
         AnalysisRecord a;
         a.SID = 0;
         if (InsertAnalysis(c, a) != 0) CheckFailed(__LINE__);
       }},
      // The analyses editor's save: clipboard values through to the row
      // replaced in one transaction.
      {"ReplaceAnalysis",
       [](const Target& t, MYSQL* c) {
         static std::map<std::string, uint64_t> ids;
         SaveImported(c, ids[t.name]);
       }},
      {"SelectCombined",
       [](const Target&, MYSQL* c) {
         PatientFilter pf;
         InitPatientFilter(pf);
         SampleFilter none;
         std::vector<SampleRecord> s;
         std::vector<PatientRecord> p;
         int sc = 0, pc = 0;
         if (SelectCombined(c, pf, none, s, sc, p, pc) != 0 || sc == 0) CheckFailed(__LINE__);
         SelectCombined(c, pf, none, s, sc, p, pc);
       }},
      {"SearchToResults",
       [](const Target& t, MYSQL*) {
         Login().serviceParams = t.service;
         auto found = SampleSearchPage().SearchBySamplePage();
         if (!found || found->size() != size_t(Patients()) * kSamplesPerPatient) CheckFailed(__LINE__);
       }},
  };
}

int ClusterMain(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: kovra_bench --cluster PORT ADMIN_PASSWORD_FILE PROXY_PORT "
                         "CLUSTER_ADMIN_PASSWORD_FILE [benchmark flags]\n");
    return 1;
  }
  const Target targets[2] = {MakeTarget("single", std::stoi(argv[2]), argv[3]),
                             MakeTarget("cluster", std::stoi(argv[4]), argv[5])};
  DbLog::SetPath(std::filesystem::path(argv[3]).parent_path().string());
  DbConnection connections[2];
  for (int i = 0; i < 2; ++i) {
    if (Connect(connections[i], targets[i].admin) != 0) {
      std::fprintf(stderr, "cannot connect to the %s server\n", targets[i].name.c_str());
      return 1;
    }
    std::printf("generating the data on the %s server\n", targets[i].name.c_str());
    std::fflush(stdout);
    Generate(connections[i].get());
  }
  // The search page, as a superuser logged in to the single server.
  g_params = targets[0].admin;
  g_passwordFile = argv[3];
  LogInForPages();

  std::string repetitions = "--benchmark_repetitions=3", interleaving = "--benchmark_enable_random_interleaving=true",
              aggregates = "--benchmark_display_aggregates_only=true";
  std::vector<char*> args = {argv[0], repetitions.data(), interleaving.data(), aggregates.data()};
  for (int i = 6; i < argc; ++i) args.push_back(argv[i]);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  const auto operations = ClusterOperations();
  for (const auto& [name, fn] : operations)
    for (int i = 0; i < 2; ++i) {
      auto* b = benchmark::RegisterBenchmark((name + "/" + targets[i].name).c_str(),
                                             [fn = fn, &t = targets[i], c = connections[i].get()](benchmark::State& st) {
                                               for (auto _ : st) fn(t, c);
                                             });
      b->Unit(benchmark::kMillisecond);
      if (name == "SelectCombined" || name == "SearchToResults") b->Iterations(3);
    }
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("\n");
  for (const auto& [name, fn] : operations) {
    if (!collector.ms.count(name + "/cluster")) continue;
    const double single = collector.ms[name + "/single"], cluster = collector.ms[name + "/cluster"];
    std::printf("%s: cluster/single ratio %.2f (single server %.2f ms, cluster through the proxy %.2f ms)\n",
                name.c_str(), cluster / single, single, cluster);
  }
  if (g_locationsMade) std::filesystem::remove_all(LocationsDataFolder());
  benchmark::ClearRegisteredBenchmarks();
  return 0;
}

}  // namespace
}  // namespace kovra

int main(int argc, char** argv) {
  using namespace kovra;
  // The pages' measurements run real widgets, without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  if (argc > 1 && std::string(argv[1]) == "--cluster") return ClusterMain(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: kovra_bench PORT ADMIN_PASSWORD_FILE [--generate] [benchmark flags]\n");
    return 1;
  }
  // --scale N, anywhere after the password file, before any measurement is made.
  for (int i = 3; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--scale") {
      g_scale = std::max(1, std::atoi(argv[i + 1]));
      for (int k = i; k + 2 <= argc; ++k) argv[k] = argv[k + 2];
      argc -= 2;
      break;
    }
  g_params.host = "127.0.0.1";
  g_params.port = std::stoi(argv[1]);
  g_params.user = "Administrator";
  g_params.database = "Kovra";
  g_passwordFile = argv[2];
  std::ifstream(g_passwordFile) >> g_params.password;
  DbLog::SetPath(std::filesystem::path(g_passwordFile).parent_path().string());  // beside the server
  auto measurements = Measurements();
  for (auto& m : SamplesMeasurements()) measurements.push_back(std::move(m));
  for (auto& m : ResultsMeasurements()) measurements.push_back(std::move(m));
  for (auto& m : TrailMeasurements()) measurements.push_back(std::move(m));
  for (auto& m : ExportMeasurements()) measurements.push_back(std::move(m));
  for (auto& m : LoginMeasurements()) measurements.push_back(std::move(m));
  if (argc == 6 && std::string(argv[3]) == "--peak") return PeakMode(measurements, argv[4], argv[5]);
  int rest = 3;
  DbConnection c = Open();
  if (argc > 3 && std::string(argv[3]) == "--generate") {
    const auto start = std::chrono::steady_clock::now();
    Generate(c.get());
    std::printf("Generated %d patients, %d samples, %d analyses (scale %d) in %.0f s\n", Patients(),
                Patients() * kSamplesPerPatient, Patients() * kSamplesPerPatient * kAnalysesPerSample, g_scale,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::fflush(stdout);
    if (Patients() != kLargePatients) GeneratePatientsDatabase(kLargePatients);
    GenerateTrailDatabases();
    SettleGeneratedData();
    // The measurements get a connection of their own. The one that sent the
    // generated rows had its buffers grown by their 64 MB statements, and a
    // raw fetch on it took a fifth less client CPU than on a new one: a
    // baseline faster than any connection the program opens.
    c = Open();
    ++rest;
  }
  // The machine is shared: repetitions interleaved at random, so that a busy
  // moment falls on every variant alike, and their medians compared. Five:
  // the server's own CPU for one and the same combined select varies from
  // 1.1 to 1.9 s between executions here, and the medians of three let a
  // run's ratio stray by a fifth either way. Flags given on the command
  // line come later and win.
  std::string repetitions = "--benchmark_repetitions=5", interleaving = "--benchmark_enable_random_interleaving=true",
              aggregates = "--benchmark_display_aggregates_only=true";
  std::vector<char*> args = {argv[0], repetitions.data(), interleaving.data(), aggregates.data()};
  for (int i = rest; i < argc; ++i) args.push_back(argv[i]);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());

  for (const auto& m : measurements)
    for (auto [variant, fn] : {std::pair{"raw", m.raw}, std::pair{"rawbinary", m.rawBinary}, std::pair{"ours", m.ours}}) {
      if (!fn) continue;
      auto* b = benchmark::RegisterBenchmark((m.name + "/" + variant).c_str(),
                                             [fn = fn, conn = c.get(), prepare = m.prepare](benchmark::State& st) {
                                               if (prepare) prepare();
                                               for (auto _ : st) fn(conn);
                                               DeleteAddedAnalyses();
                                             });
      b->Unit(benchmark::kMillisecond);
      b->MeasureProcessCPUTime();  // a search reads on a thread of its own
      if (m.memory) b->Iterations(m.name == "SelectPatients" ? 50 : 3);
    }
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  std::printf("\n");
  // Measurements left out by --benchmark_filter have no runs; neither has a
  // baseline the filter left out.
  auto ran = [&](const Measurement& m) { return collector.ms.count(m.name + "/ours") != 0; };
  for (const auto& m : measurements) {
    if (!ran(m)) continue;
    double raw = collector.ms[m.name + "/raw"], ours = collector.ms[m.name + "/ours"];
    double rawCpu = collector.cpu[m.name + "/raw"], oursCpu = collector.cpu[m.name + "/ours"];
    if (raw > 0)
      std::printf("%s: ratio %.2f (raw %.2f ms, ours %.2f ms); client CPU ratio %.2f (raw %.2f ms, ours %.2f ms)\n",
                  m.name.c_str(), ours / raw, raw, ours, oursCpu / rawCpu, rawCpu, oursCpu);
    if (!m.rawBinary || !collector.ms.count(m.name + "/rawbinary")) continue;
    double rawBinary = collector.ms[m.name + "/rawbinary"], rawBinaryCpu = collector.cpu[m.name + "/rawbinary"];
    std::printf("%s/binary: ratio %.2f (raw binary %.2f ms, ours %.2f ms); client CPU ratio %.2f (raw binary %.2f ms, "
                "ours %.2f ms)\n",
                m.name.c_str(), ours / rawBinary, rawBinary, ours, oursCpu / rawBinaryCpu, rawBinaryCpu, oursCpu);
  }
  for (const auto& m : measurements)
    if (ran(m) && m.rawBinary && collector.ms.count(m.name + "/rawbinary")) PairedRatios(m, c.get());
  if (collector.ms.count("SearchToResults/plain/ours")) CancelledSearch();
  if (std::any_of(measurements.begin(), measurements.end(),
                  [&](const Measurement& m) { return m.name.rfind("Trail", 0) == 0 && ran(m); }))
    TrailGrowth();
  std::fflush(stdout);
  if (g_locationsMade) std::filesystem::remove_all(LocationsDataFolder());
  std::filesystem::remove_all(ExportFolder());
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (const auto& m : measurements) {
    if (!m.memory || !ran(m)) continue;
    long raw = PeakKb(self, m.name, "raw"), ours = PeakKb(self, m.name, "ours");
    std::printf("%s: peak memory ratio %.2f (raw %.1f MB, ours %.1f MB", m.name.c_str(),
                static_cast<double>(ours) / static_cast<double>(raw), raw / 1024.0, ours / 1024.0);
    // Only the reads have a binary form.
    if (m.rawBinary) std::printf(", raw binary %.1f MB", PeakKb(self, m.name, "rawbinary") / 1024.0);
    std::printf(")\n");
    // The whole collection's peak against what its records hold.
    if (m.name == "SearchToResults/plain") {
      const double records = static_cast<double>(RecordsBytes(AllSamples())) / (1024.0 * 1024.0);
      std::printf("%s: the records hold %.1f MB; peak/records %.2f\n", m.name.c_str(), records,
                  static_cast<double>(ours) / 1024.0 / records);
    }
  }
  // The pages go before the application that drew them.
  benchmark::ClearRegisteredBenchmarks();
  measurements.clear();
  return 0;
}
