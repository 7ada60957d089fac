// The report of a results window over any stored texts, codes, dates and
// values: its lines end in CR LF and nowhere else, and the patient's names
// and birth date are in it only for a user who may see them (the report
// for one who may not is the same text without them). ReportExportBase
// only ever cuts an extension off the report's own file name, and every
// folder of the export tree lies under that base.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "fuzz_check.h"
#include "pages/results/report.h"

using namespace kovra;

namespace {

// The scratch folder is a data folder with the default configuration and no
// documents; the report's folders are only checked, not made.
const std::string& Folder() { return fuzz::ScratchFolder(); }

const Configuration& Config() {
  static const Configuration cfg = ReadConfiguration(Folder());
  return cfg;
}

DbDate Date(FuzzedDataProvider& in) {
  return {in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>()};
}

// The export tree kept in memory: every folder the report makes must lie
// under its export base, and there are no documents to list or copy.
struct Folders final : ReportFiles {
  std::string base;
  void MakeFolder(const std::string& path) override {
    fuzz::Check(path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/',
                "folders only under the export base", path);
  }
  void ListAnalysisDocuments(const std::string&, uint64_t, DocumentStore&) override {}
  bool Copy(const std::string&, const std::string&) override { return false; }
};

KOVRA_FUZZ_UNCOVERED void CheckLineEnds(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') fuzz::Check(i + 1 < text.size() && text[i + 1] == '\n', "CR only before LF", text);
    if (text[i] == '\n') fuzz::Check(i > 0 && text[i - 1] == '\r', "LF only after CR", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  PatientRecord p;
  p.ID = 1;
  p.LNAME = in.ConsumeRandomLengthString(64), p.FNAME = in.ConsumeRandomLengthString(64);
  p.MNAME = in.ConsumeRandomLengthString(64);
  p.DIAG_DESCR = in.ConsumeRandomLengthString(256), p.COMMENT = in.ConsumeRandomLengthString(256);
  p.BDATE = Date(in), p.DIAG_DATE = Date(in), p.ST_DATE = Date(in);
  p.DIAG = in.ConsumeIntegral<int32_t>(), p.CUR_STATUS = in.ConsumeIntegral<int32_t>();
  p.SEX = in.ConsumeIntegral<int32_t>();
  SampleRecord s;
  s.ID = 2, s.PATID = 1;
  s.analyses.reserve(2);
  for (int k = in.ConsumeIntegralInRange(0, 2); k > 0; --k) {
    AnalysisRecord a;
    a.ID = 3 + static_cast<uint64_t>(k), a.SID = 2;
    a.TYPE = in.ConsumeIntegralInRange(-1, 21);
    a.ADATE = Date(in);
    a.DESCR = in.ConsumeRandomLengthString(256);
    // A few values at any of the 200 places (asking the input about every
    // place took longer than the report).
    for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n)
      a.RES[in.ConsumeIntegralInRange<size_t>(0, kResultCount - 1)] = in.ConsumeFloatingPoint<double>();
    s.analyses.push_back(std::move(a));
  }
  const std::string reportPath = Folder() + "/" + in.ConsumeRandomLengthString(16) + ".txt";
  if (reportPath.find('\0') != std::string::npos) return 0;

  // The same sample for a user who sees names and one who does not. The two
  // texts keep their room from input to input: growing them anew each time
  // cost more than writing them.
  static std::string withNames, without;
  withNames.clear(), without.clear();
  CopyTally tally;
  static Folders folders;
  folders.base = ReportExportBase(reportPath);
  ReportContext ctx{&Config(), Folder(), PRIV_SUPERUSER, &folders};
  WriteSampleReport(ctx, reportPath, s, 1, &p, withNames, tally);
  ctx.role = PRIV_EDIT_SAMPLE_LOCATION;
  WriteSampleReport(ctx, reportPath, s, 1, &p, without, tally);
  CheckLineEnds(withNames);
  CheckLineEnds(without);
  fuzz::Check(tally.copied == 0 && tally.failed == 0, "no documents, no copies", withNames);
  static const std::string patientLine = Cp("   Пациент ID=1\r\n");
  const size_t cut = without.find(patientLine);
  fuzz::Check(cut != std::string::npos, "the patient is named by ID", without);
  const size_t names = cut + patientLine.size();
  const size_t tail = without.size() - names;
  fuzz::Check(withNames.size() > without.size() && withNames.compare(0, names, without, 0, names) == 0 &&
                  withNames.compare(withNames.size() - tail, tail, without, names, tail) == 0,
              "without the right, the same report less the names", without);

  const std::string base = ReportExportBase(reportPath);
  fuzz::Check(reportPath.compare(0, base.size(), base) == 0, "the export folder is the report's path less an end",
              reportPath);
  if (base.size() < reportPath.size()) {
    const std::string cutOff = reportPath.substr(base.size());
    fuzz::Check(cutOff[0] == '.' && cutOff.find('/') == std::string::npos && base.back() != '/',
                "only an extension of the file name is cut", reportPath);
  }
  return 0;
}
