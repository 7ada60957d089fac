#pragma once
// What the benchmark's files share. Each measurement times Kovra's own
// operation ("ours") against a raw baseline of the same work in the same
// run; report.cpp prints their ratios and writes them to the results file.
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
#include "pages/results/WCDSample.h"
#include "pages/results/WCDSamplesShow.h"
#include "frame/UiText.h"
#include "config/numbers.h"
#include <QImage>
#include <QPainter>
#include "controls/CWListCtrl.h"
#include "app/WCDMain.h"
#include "db/users.h"
#include "pages/patients/WCDMain_Patients.h"
#include "pages/results/WCDPlot.h"
#include "pages/results/table_files.h"
#include "config/cp1251.h"
#include <locale.h>
#include <qcustomplot.h>
#include <xlsxwriter.h>

namespace kovra::bench {

constexpr int kSamplesPerPatient = 4, kAnalysesPerSample = 3;
// Analyses of no sample. The writes add one in every iteration, tens of
// thousands in a run: never part of a read's results, but a read with
// bounds on the results scans the whole analysis table, so every
// repetition ends (outside its timing) by deleting them.
constexpr uint64_t kNoSample = 0;
// The rows the saves rewrite in every iteration: of no sample either, kept.
constexpr uint64_t kRewrittenRows = uint64_t{1} << 62;
struct Measurement {
  std::string name;
  std::function<void(MYSQL*)> raw, ours;
  bool memory;
  std::function<void(MYSQL*)> rawBinary;  // the selects only
  std::function<void()> prepare = {};  // before the first timed run
  // The reads the client orders: the statement as sent, without the ORDER
  // BY of the baseline.
  std::function<void(MYSQL*)> rawBinaryUnordered = {};
};

// The reads' baselines are the statements with the server ordering the
// rows, as the program sent them before it ordered the records itself.
constexpr const char* kCombinedOrder = " ORDER BY t1.ID, t2.ID";
constexpr const char* kSamplesOrder = " ORDER BY t1.ID";
// The patients page at a size: its own database of that many patients
// (Kovra itself for the generated 5,000), read through the page's service
// connection as a superuser sees it.
constexpr int kLargePatients = 50000;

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

// A measurement whose result is not what it should be ends the run, saying where.
[[noreturn]] void CheckFailed(int line);

// server.cpp: the connections, root's statements, the raw fetches that are the baselines
extern int g_scale;
int Patients();
extern ConnectionParams g_params;
extern std::string g_passwordFile;
DbConnection Open();
void Run(MYSQL* c, const std::string& sql);
void RawFetch(MYSQL* c, const std::string& sql);
void RawBinaryFetch(MYSQL* c, const std::string& sql);
std::string ServerOrdered(std::string sql, const char* order);
// One row of the results file: a measurement, what was measured, its value.
void BenchResult(const std::string& name, const std::string& measure, double value);
extern std::string g_resultsFile;
MYSQL* RootForBench();
std::string RootValue(const std::string& sql);
void WaitForPurge(MYSQL* root);
void DeleteAddedAnalyses();
void SettleGeneratedData();

// data.cpp: the generated data
std::string Fixed3(long v);
void InsertRows(MYSQL* c, const char* table, long total, long batch, const std::function<std::string(long)>& row);
std::string PatientRow(long id);
void Generate(MYSQL* c);
std::string PatientsDatabase(int patients);
void GeneratePatientsDatabase(int patients);

// reads.cpp: the large reads
SampleFilter BoundsFilter();
std::vector<Measurement> ReadMeasurements();

// writes_trail.cpp: saves and the audit trail
std::vector<Measurement> WriteMeasurements();
const std::string& ClipboardText();
AnalysisRecord ImportedAnalysis();
void SaveImported(MYSQL* c, uint64_t& id);
void GenerateTrailDatabases();
MYSQL* On(const std::string& db);
void AddAnalysisIn(const std::string& db);
void ReplaceAnalysisIn(const std::string& db);
std::vector<Measurement> TrailMeasurements();
double Number(const std::string& value);
void TrailGrowth();

// pages.cpp: pages and windows on real widgets
Measurement PatientsPageMeasurement(int patients);
extern bool g_locationsMade;
const std::string& LocationsDataFolder();
void LogInForPages();
WCDMain2_SamplesEdit& SamplesPage();
std::string SamplesEditorSql();
size_t SamplesEditorCount();
std::vector<Measurement> SamplesMeasurements();
WCDMain2_SamplesSearch& SampleSearchPage();
WCDMain2_AnalysisSearch& AnalysisSearchPage();
std::string PlainSearchSql();
const std::vector<SampleRecord>& AllSamples();
WCDSample* ResultsCard();
void CancelledSearch();
std::vector<Measurement> ResultsMeasurements();
size_t& LoginLocationTrees();
void LogInToMainWindow();
const std::vector<std::string>& LoginSelects();
std::vector<Measurement> LoginMeasurements();

// export_plots.cpp: table export and plots
WCDSamplesShow& AllSamplesWindow();
const std::string& ExportFolder();
void ExportOurs(size_t n, TableFormat format);
void PlainCsvWrite(size_t n);
void BareXlsxWrite(size_t n);
extern size_t g_histogramAnalyses;
void CountHistogramAnalyses();
void PlotHistogramOurs();
void ReadAndBin();
std::vector<Measurement> ExportMeasurements();

// report.cpp: runs, ratios, peaks and the results file
long StatusKb(const char* key);
size_t RecordsBytes(const std::vector<SampleRecord>& samples);
int PeakMode(const std::vector<Measurement>& all, const std::string& name, const std::string& variant);
long PeakKb(const std::string& self, const std::string& name, const char* variant);
double ProcessCpuMs();
double Median(std::vector<double> v);
void PairedRatios(const Measurement& m, MYSQL* c);
int RunAndReport(std::vector<Measurement>& measurements, MYSQL* c, int argc, char** argv, int rest);

// cluster.cpp: a cluster against a single server
int ClusterMain(int argc, char** argv);

}  // namespace kovra::bench
