// The bulk import's readers and checker over any bytes: a CSV file, a
// worksheet part and a shared-strings part never crash; every problem names
// a row the sheet has (or 0, the file as a whole); a plan is either
// problems and nothing to write, or rows and no problem, one record for
// each data row; reading the same bytes twice gives the same sheets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/cp1251.h"
#include "fuzz_check.h"
#include "pages/import/import_check.h"

using namespace kovra;

namespace {

Configuration FuzzConfig() {
  Configuration cfg;
  cfg.lists[SampleType].names[0] = Cp("Кровь");
  cfg.lists[SampleType].count = 1;
  cfg.lists[AnalysisType].names[0] = Cp("ПЦР");
  cfg.lists[AnalysisType].count = 1;
  return cfg;
}

bool SameSheets(const ReadTables& a, const ReadTables& b) {
  if (a.problem != b.problem || a.sheets.size() != b.sheets.size()) return false;
  for (size_t i = 0; i < a.sheets.size(); ++i) {
    if (a.sheets[i].rows.size() != b.sheets[i].rows.size()) return false;
    for (size_t r = 0; r < a.sheets[i].rows.size(); ++r) {
      const auto& x = a.sheets[i].rows[r].cells;
      const auto& y = b.sheets[i].rows[r].cells;
      if (x.size() != y.size()) return false;
      for (size_t c = 0; c < x.size(); ++c)
        if (x[c].text != y[c].text || x[c].number != y[c].number) return false;
    }
  }
  return true;
}

KOVRA_FUZZ_UNCOVERED void CheckPlan(const std::vector<Sheet>& sheets, std::string_view input) {
  static const Configuration cfg = FuzzConfig();
  KnownRows known;
  known.patients = {1};
  known.samples = {2};
  const ImportPlan plan = CheckImport(sheets, true, cfg, known, PRIV_SUPERUSER);
  int lastRow = 0;
  size_t dataRows = 0;
  for (const Sheet& s : sheets)
    for (size_t r = 0; r < s.rows.size(); ++r) {
      lastRow = std::max(lastRow, s.rows[r].number);
      dataRows += r > 0;
    }
  for (const ImportProblem& p : plan.problems)
    fuzz::Check(p.row >= 0 && p.row <= lastRow, "a problem names a row of its sheet", input);
  if (!plan.problems.empty())
    fuzz::Check(plan.rowCount() == 0, "a plan with problems writes nothing", input);
  else
    fuzz::Check(plan.rowCount() > 0 && static_cast<size_t>(plan.rowCount()) <= dataRows,
                "a clean plan holds at most one record a data row", input);
  (void)ImportSummary(plan);
  (void)ProblemsCsv(plan.problems);
  for (const ImportProblem& p : plan.problems) (void)ProblemColumns(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const ReadTables csv = ReadCsvBytes(input, "s");
  fuzz::Check(SameSheets(csv, ReadCsvBytes(input, "s")), "reading the same bytes gives the same sheets", input);
  if (csv.problem.empty()) CheckPlan(csv.sheets, input);

  std::vector<std::string> shared;
  ReadSharedStrings(input, shared);
  Sheet sheet;
  sheet.name = "s";
  ReadWorksheet(input, shared, sheet);
  int last = 0;
  for (const SheetRow& r : sheet.rows) {
    fuzz::Check(r.number >= 1 && r.number <= 1048576, "row numbers within a worksheet's", input);
    fuzz::Check(r.cells.size() <= 16384, "columns within a worksheet's", input);
    last = r.number;
  }
  (void)last;
  CheckPlan({sheet}, input);
  return 0;
}
