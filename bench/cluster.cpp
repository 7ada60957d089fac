// The cost of replication.
#include "bench.h"

namespace kovra::bench {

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
  // The extraction stops at whitespace, so a line end after the password is not taken into it.
  std::ifstream(passwordFile) >> t.admin.password;
  const std::string dir = std::filesystem::path(passwordFile).parent_path().string();
  t.admin.tls.ca = dir + "/tls/ca.pem";
  ServiceAccount service;
  LoadServiceAccount(dir, service);
  // Copied once the admin parameters are complete, so both accounts share host, port, database and
  // CA and differ only in user and password.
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
         // One id per server, 0 at first use and handed over by reference, so an id from one
         // server is not used on the other.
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
         // Set again in every iteration: both targets use the same search page, and random
         // interleaving can run the other target in between.
         Login().serviceParams = t.service;
         auto found = SampleSearchPage().SearchBySamplePage();
         // Both servers hold the same generated rows, so one count fits both: 5,000 patients with
         // 4 samples each must give 20,000.
         if (!found || found->size() != size_t(Patients()) * kSamplesPerPatient) CheckFailed(__LINE__);
       }},
  };
}

int ClusterMain(int argc, char** argv) {
  // argv[1] is the --cluster flag itself; the ports and password files fill argv[2] to argv[5],
  // and benchmark flags start at argv[6].
  if (argc < 6) {
    std::fprintf(stderr, "usage: kovra_bench --cluster PORT ADMIN_PASSWORD_FILE PROXY_PORT "
                         "CLUSTER_ADMIN_PASSWORD_FILE [benchmark flags]\n");
    return 1;
  }
  const Target targets[2] = {MakeTarget("single", std::stoi(argv[2]), argv[3]),
                             MakeTarget("cluster", std::stoi(argv[4]), argv[5])};
  DbLog::SetPath(std::filesystem::path(argv[3]).parent_path().string());
  DbConnection connections[2];
  // Both servers are filled before any timing starts. Generate deletes the patients, samples and
  // analyses a server already holds.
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

  // Named strings rather than literals, because Initialize takes writable char pointers.
  std::string repetitions = "--benchmark_repetitions=3", interleaving = "--benchmark_enable_random_interleaving=true",
              aggregates = "--benchmark_display_aggregates_only=true";
  std::vector<char*> args = {argv[0], repetitions.data(), interleaving.data(), aggregates.data()};
  // The caller's flags follow the defaults, so a repeated flag replaces the default value.
  for (int i = 6; i < argc; ++i) args.push_back(argv[i]);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  const auto operations = ClusterOperations();
  for (const auto& [name, fn] : operations)
    for (int i = 0; i < 2; ++i) {
      // The lambda copies the operation but keeps a reference to the target and a raw connection
      // pointer, so both arrays must outlive the runs.
      auto* b = benchmark::RegisterBenchmark((name + "/" + targets[i].name).c_str(),
                                             [fn = fn, &t = targets[i], c = connections[i].get()](benchmark::State& st) {
                                               for (auto _ : st) fn(t, c);
                                             });
      b->Unit(benchmark::kMillisecond);
      // The two large reads get a fixed three iterations per repetition; for the writes the
      // library chooses the count.
      if (name == "SelectCombined" || name == "SearchToResults") b->Iterations(3);
    }
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("\n");
  for (const auto& [name, fn] : operations) {
    // A benchmark filter can leave an operation out. Without this check, operator[] would add
    // zeros and print a meaningless ratio.
    if (!collector.ms.count(name + "/cluster")) continue;
    // The collector's keys are function names without the iteration count, so these lookups also
    // match the fixed-iteration reads. A single time of 4 ms and a cluster time of 10 ms print
    // 2.50.
    const double single = collector.ms[name + "/single"], cluster = collector.ms[name + "/cluster"];
    std::printf("%s: cluster/single ratio %.2f (single server %.2f ms, cluster through the proxy %.2f ms)\n",
                name.c_str(), cluster / single, single, cluster);
  }
  if (g_locationsMade) std::filesystem::remove_all(LocationsDataFolder());
  // The registered lambdas point into this function's arrays, so they are dropped before those go.
  benchmark::ClearRegisteredBenchmarks();
  return 0;
}

}  // namespace kovra::bench
