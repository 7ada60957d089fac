// Saves, and what the audit trail adds to them.
#include "bench.h"

namespace kovra::bench {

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
std::vector<Measurement> WriteMeasurements() {
  return {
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

}  // namespace kovra::bench
