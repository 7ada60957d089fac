// The table export and the plots.
#include "bench.h"

namespace kovra::bench {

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

}  // namespace kovra::bench
