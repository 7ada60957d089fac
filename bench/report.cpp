// Runs the measurements and reports their ratios, peaks and results.
#include "bench.h"

namespace kovra::bench {

std::string g_resultsFile;

namespace {
struct ResultRow {
  std::string name, measure;
  double value;
};
std::vector<ResultRow>& Results() {
  static std::vector<ResultRow> rows;
  return rows;
}

// The run's results, one "name TAB measure TAB value" a line (scripts/bench
// makes docs/benchmarks.md's table from them).
void WriteResults() {
  if (g_resultsFile.empty()) return;
  std::ofstream out(g_resultsFile);
  for (const ResultRow& r : Results()) {
    char value[64];
    std::snprintf(value, sizeof value, "%.4g", r.value);
    out << r.name << '\t' << r.measure << '\t' << value << '\n';
  }
  if (!out) std::fprintf(stderr, "kovra_bench: could not write %s\n", g_resultsFile.c_str());
}
}  // namespace

void BenchResult(const std::string& name, const std::string& measure, double value) {
  Results().push_back({name, measure, value});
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
  BenchResult(m.name, "paired binary ratio", Median(wall));
  BenchResult(m.name, "paired binary client CPU ratio", Median(cpu));
  std::printf("%s/binary, %d pairs back to back: median ratio %.2f (%.2f to %.2f); client CPU ratio %.2f (%.2f to %.2f)\n",
              m.name.c_str(), kPairs, Median(wall), *std::min_element(wall.begin(), wall.end()),
              *std::max_element(wall.begin(), wall.end()), Median(cpu), *std::min_element(cpu.begin(), cpu.end()),
              *std::max_element(cpu.begin(), cpu.end()));
  std::fflush(stdout);
}

int RunAndReport(std::vector<Measurement>& measurements, MYSQL* connection, int argc, char** argv, int rest) {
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
    for (auto [variant, fn] : {std::pair{"raw", m.raw}, std::pair{"rawbinary", m.rawBinary},
                               std::pair{"rawbinaryunordered", m.rawBinaryUnordered}, std::pair{"ours", m.ours}}) {
      if (!fn) continue;
      auto* b = benchmark::RegisterBenchmark((m.name + "/" + variant).c_str(),
                                             [fn = fn, conn = connection, prepare = m.prepare](benchmark::State& st) {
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
    BenchResult(m.name, "ours ms", ours);
    if (raw > 0) {
      std::printf("%s: ratio %.2f (raw %.2f ms, ours %.2f ms); client CPU ratio %.2f (raw %.2f ms, ours %.2f ms)\n",
                  m.name.c_str(), ours / raw, raw, ours, oursCpu / rawCpu, rawCpu, oursCpu);
      BenchResult(m.name, "raw ms", raw);
      BenchResult(m.name, "ratio", ours / raw);
      BenchResult(m.name, "client CPU ratio", oursCpu / rawCpu);
    }
    if (!m.rawBinary || !collector.ms.count(m.name + "/rawbinary")) continue;
    double rawBinary = collector.ms[m.name + "/rawbinary"], rawBinaryCpu = collector.cpu[m.name + "/rawbinary"];
    std::printf("%s/binary: ratio %.2f (raw binary %.2f ms, ours %.2f ms); client CPU ratio %.2f (raw binary %.2f ms, "
                "ours %.2f ms)",
                m.name.c_str(), ours / rawBinary, rawBinary, ours, oursCpu / rawBinaryCpu, rawBinaryCpu, oursCpu);
    BenchResult(m.name, "raw binary ms", rawBinary);
    BenchResult(m.name, "binary ratio", ours / rawBinary);
    BenchResult(m.name, "binary client CPU ratio", oursCpu / rawBinaryCpu);
    if (collector.ms.count(m.name + "/rawbinaryunordered")) {
      const double unordered = collector.ms[m.name + "/rawbinaryunordered"];
      std::printf("; without ORDER BY: ratio %.2f (raw binary %.2f ms)", ours / unordered, unordered);
      BenchResult(m.name, "raw binary unordered ms", unordered);
      BenchResult(m.name, "binary ratio without ORDER BY", ours / unordered);
    }
    std::printf("\n");
  }
  for (const auto& m : measurements)
    if (ran(m) && m.rawBinary && collector.ms.count(m.name + "/rawbinary")) PairedRatios(m, connection);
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
    if (raw > 0) BenchResult(m.name, "peak memory ratio", static_cast<double>(ours) / static_cast<double>(raw));
    BenchResult(m.name, "peak memory MB", ours / 1024.0);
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
  WriteResults();
  return 0;
}

}  // namespace kovra::bench
