// "Из таблицы…" at the size of a large batch: 10,000 samples with 30,000
// analyses (all 200 results) read from the export's own CSV files, checked
// against the server and written in one transaction, against the same rows
// sent as multi-row INSERTs on a raw connection (as few statements as the
// server's packet takes, in one transaction). The audit trail's triggers
// run in both. Run by scripts/bench on its private server:
//   kovra_bulk_import_bench PORT ADMIN_PASSWORD_FILE
// prints "BulkImport: ratio R.RR (raw X ms, ours Y ms)", the medians of five
// runs each, taken in turn.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "config/cp1251.h"
#include "config/numbers.h"
#include "db/connection.h"
#include "db/dblog.h"
#include "db/login_context.h"
#include "db/samples.h"
#include "pages/import/import_job.h"
#include "pages/results/table_files.h"

namespace kovra {
namespace {

constexpr int kSamples = 10000, kAnalysesPerSample = 3, kRuns = 5;

ConnectionParams g_params;

[[noreturn]] void Fail(const char* what, MYSQL* c = nullptr) {
  std::fprintf(stderr, "kovra_bulk_import_bench: %s%s%s\n", what, c ? ": " : "", c ? mysql_error(c) : "");
  std::exit(1);
}

DbConnection Open() {
  DbConnection c;
  if (Connect(c, g_params) != 0) Fail("cannot connect to the benchmark server");
  return c;
}

void Run(MYSQL* c, const std::string& sql) {
  if (mysql_real_query(c, sql.data(), static_cast<unsigned long>(sql.size())) != 0) Fail("statement refused", c);
}

std::string One(MYSQL* c, const std::string& sql) {
  Run(c, sql);
  MYSQL_RES* r = mysql_store_result(c);
  MYSQL_ROW row = r ? mysql_fetch_row(r) : nullptr;
  std::string v = row && row[0] ? row[0] : "";
  if (r) mysql_free_result(r);
  return v;
}

Configuration BenchConfig() {
  Configuration cfg;
  const char* types[] = {"Костный мозг", "Периферическая кровь"};
  for (int i = 0; i < 2; ++i) cfg.lists[SampleType].names[static_cast<size_t>(i)] = Cp(types[i]);
  cfg.lists[SampleType].count = 2;
  cfg.lists[SampleSourceType].names[0] = Cp("Диагностика");
  cfg.lists[SampleSourceType].count = 1;
  const char* analyses[] = {"ОТ-ПЦР", "Секвенирование", "Проточная цитометрия"};
  for (int i = 0; i < 3; ++i) {
    cfg.lists[AnalysisType].names[static_cast<size_t>(i)] = Cp(analyses[i]);
    cfg.results[static_cast<size_t>(i)].count = kResultCount;
  }
  cfg.lists[AnalysisType].count = 3;
  return cfg;
}

// The batch, as a lab's instrument and its samples give it.
std::vector<SampleRecord> Batch(uint64_t patient) {
  std::vector<SampleRecord> out(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    SampleRecord& s = out[static_cast<size_t>(i)];
    s.TYPE = i % 2;
    s.SDATE = {2024, 1 + i % 12, 1 + i % 28};
    s.RDATE = {2024, 1 + i % 12, 1 + i % 28};
    s.RNAQ = 10 + i % 50 * 0.25;
    s.RIN = 7.5;
    s.DESCR = Cp("партия 17, пробирка ") + std::to_string(i + 1);
    s.PATID = patient;
    s.STORDATE = {2024, 2, 1};
    for (int k = 0; k < kAnalysesPerSample; ++k) {
      AnalysisRecord a;
      a.TYPE = k;
      a.ADATE = {2024, 3, 1 + k};
      a.DESCR = Cp("прогон ") + std::to_string(k + 1);
      for (int r = 0; r < kResultCount; ++r) a.RES[static_cast<size_t>(r)] = ((i * 7919 + r * 104729) % 1000000) / 1000.0;
      s.analyses.push_back(a);
    }
  }
  return out;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The rows each run added, removed outside the timing.
void Remove(MYSQL* c, uint64_t lastSample, uint64_t lastAnalysis) {
  Run(c, "DELETE FROM analysis WHERE ID > " + std::to_string(lastAnalysis));
  Run(c, "DELETE FROM samples WHERE ID > " + std::to_string(lastSample));
}

// The baseline: the same rows, explicit IDs, in statements of up to 32 MB.
double Raw(MYSQL* c, const std::vector<SampleRecord>& batch, uint64_t firstSample) {
  const Escape esc = EscapeOn(c);
  std::vector<std::string> statements;
  std::string sql;
  auto add = [&](const std::string& single) {
    if (sql.size() > (size_t{32} << 20)) {
      statements.push_back(std::move(sql));
      sql.clear();
    }
    AppendInsertValues(sql, single);
  };
  for (size_t i = 0; i < batch.size(); ++i) {
    SampleRecord s = batch[i];
    s.ID = firstSample + i;
    add(InsertSampleSql(s, esc));
  }
  statements.push_back(std::move(sql));
  sql.clear();
  for (size_t i = 0; i < batch.size(); ++i)
    for (AnalysisRecord a : batch[i].analyses) {
      a.SID = firstSample + i;
      add(InsertAnalysisSql(a, esc));
    }
  statements.push_back(std::move(sql));
  const auto start = std::chrono::steady_clock::now();
  Run(c, "START TRANSACTION");
  for (const std::string& st : statements) Run(c, st);
  Run(c, "COMMIT");
  return Ms(std::chrono::steady_clock::now() - start);
}

double Ours(MYSQL* c, const std::string& file, const Configuration& cfg) {
  const auto start = std::chrono::steady_clock::now();
  CheckedFile checked = CheckImportFile(c, file, cfg, {}, PRIV_SUPERUSER);
  if (!checked.readFailure.empty() || !checked.plan.problems.empty()) {
    const ImportProblem p = checked.plan.problems.empty() ? ImportProblem{} : checked.plan.problems.front();
    std::fprintf(stderr, "%s%s %d %s %s: %s\n", checked.readFailure.c_str(), p.sheet.c_str(), p.row, p.column.c_str(),
                 p.cell.c_str(), p.what.c_str());
    Fail("the batch did not check clean");
  }
  if (checked.plan.rowCount() != kSamples * (1 + kAnalysesPerSample)) Fail("the batch lost rows");
  if (WriteImport(c, checked.plan, nullptr).status != ImportOutcome::kWritten) Fail("the import failed", c);
  return Ms(std::chrono::steady_clock::now() - start);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace
}  // namespace kovra

int main(int argc, char** argv) {
  using namespace kovra;
  if (argc < 3) {
    std::fprintf(stderr, "usage: kovra_bulk_import_bench PORT ADMIN_PASSWORD_FILE\n");
    return 1;
  }
  g_params.host = "127.0.0.1";
  g_params.port = std::stoi(argv[1]);
  g_params.user = "Administrator";
  g_params.database = "Kovra";
  std::ifstream(argv[2]) >> g_params.password;
  const std::string folder = std::filesystem::path(argv[2]).parent_path().string();
  DbLog::SetPath(folder);
  DbConnection c = Open();
  Login().userParams = g_params;

  const std::string patient = One(c.get(), "SELECT IFNULL(MIN(ID), 0) FROM patients");
  const std::vector<SampleRecord> batch = Batch(std::stoull(patient));
  // The export's own CSV files of the batch.
  const Configuration cfg = BenchConfig();
  const std::vector<PatientRecord> patients(batch.size());
  std::vector<SampleRecord> numbered = batch;
  uint64_t analysisId = 0;
  for (size_t i = 0; i < numbered.size(); ++i) {
    numbered[i].ID = i + 1;
    for (AnalysisRecord& a : numbered[i].analyses) a.ID = ++analysisId, a.SID = i + 1;
  }
  const std::string file = folder + "/bulk-import-batch.csv";
  TableExportJob job{&numbered, &patients, &cfg, ExportFields{false, true}, folder};
  if (ExportTables(job, TableFormat::kCsv, file, nullptr).status != TableExportOutcome::kWritten)
    Fail("cannot write the batch's files");

  std::vector<double> raw, ours;
  for (int run = 0; run < kRuns; ++run) {
    const uint64_t lastSample = std::stoull(One(c.get(), "SELECT IFNULL(MAX(ID), 0) FROM samples"));
    const uint64_t lastAnalysis = std::stoull(One(c.get(), "SELECT IFNULL(MAX(ID), 0) FROM analysis"));
    // In turn, so that a busy moment of the machine falls on both alike.
    if (run % 2 == 0) {
      raw.push_back(Raw(c.get(), batch, lastSample + 1));
      Remove(c.get(), lastSample, lastAnalysis);
      ours.push_back(Ours(c.get(), file, cfg));
      Remove(c.get(), lastSample, lastAnalysis);
    } else {
      ours.push_back(Ours(c.get(), file, cfg));
      Remove(c.get(), lastSample, lastAnalysis);
      raw.push_back(Raw(c.get(), batch, lastSample + 1));
      Remove(c.get(), lastSample, lastAnalysis);
    }
  }
  const double r = Median(raw), o = Median(ours);
  std::printf("BulkImport: ratio %.2f (raw %.0f ms, ours %.0f ms; %d samples, %d analyses)\n", o / r, r, o, kSamples,
              kSamples * kAnalysesPerSample);
  return 0;
}
