// Decoding against raw fetches of the same statement, in one run:
//   kovra_bench PORT ADMIN_PASSWORD_FILE [--generate] [benchmark flags]
// or the cost of replication: the same operations on a single server and
// through a cluster's proxy, in one run, on the same generated data:
//   kovra_bench --cluster PORT ADMIN_PASSWORD_FILE PROXY_PORT CLUSTER_ADMIN_PASSWORD_FILE [benchmark flags]
// Prints "NAME: ratio R.RR (raw X ms, ours Y ms)" per measurement against the
// text protocol's raw fetch, "NAME/binary: ratio R.RR (…)" for the selects
// against the binary protocol's raw fetch, and the peak memory of each
// select, ours and raw, measured in fresh processes.
#include "bench.h"

int main(int argc, char** argv) {
  using namespace kovra;
  using namespace kovra::bench;
  // The pages' measurements run real widgets, without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  if (argc > 1 && std::string(argv[1]) == "--cluster") return ClusterMain(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: kovra_bench PORT ADMIN_PASSWORD_FILE [--generate] [benchmark flags]\n");
    return 1;
  }
  // --scale N and --results FILE, anywhere after the password file, before
  // any measurement is made.
  for (int i = 3; i + 1 < argc;)
    if (std::string(argv[i]) == "--scale" || std::string(argv[i]) == "--results") {
      if (std::string(argv[i]) == "--scale") g_scale = std::max(1, std::atoi(argv[i + 1]));
      else g_resultsFile = argv[i + 1];
      for (int k = i; k + 2 <= argc; ++k) argv[k] = argv[k + 2];
      argc -= 2;
    } else {
      ++i;
    }
  g_params.host = "127.0.0.1";
  g_params.port = std::stoi(argv[1]);
  g_params.user = "Administrator";
  g_params.database = "Kovra";
  g_passwordFile = argv[2];
  std::ifstream(g_passwordFile) >> g_params.password;
  DbLog::SetPath(std::filesystem::path(g_passwordFile).parent_path().string());  // beside the server
  auto measurements = ReadMeasurements();
  for (auto& m : WriteMeasurements()) measurements.push_back(std::move(m));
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
  const int rc = RunAndReport(measurements, c.get(), argc, argv, rest);
  // The pages go before the application that drew them.
  benchmark::ClearRegisteredBenchmarks();
  measurements.clear();
  return rc;
}
