#include "pages/import/import_job.h"

#include <algorithm>

#include "db/login_context.h"

namespace kovra {
namespace {

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CheckedFile CheckImportFile(MYSQL* c, const std::string& path, const Configuration& cfg,
                            const std::set<std::string>& places, RoleFlags role) {
  CheckedFile out;
  const ReadTables tables = ReadTableFile(path);
  if (!tables.problem.empty()) {
    out.plan.problems.push_back({FileNameOf(tables.problemFile.empty() ? path : tables.problemFile), 0, "", "",
                                 tables.problem});
    return out;
  }
  const ImportReferences refs = ReferencedIds(tables.sheets, role);
  KnownRows known;
  known.places = places;
  // A role that may only add rows holds no SELECT of its own: then the
  // IDs are read as the pages read what such a role sees.
  auto lookUp = [&](MYSQL* on) {
    known.patients.clear();
    known.samples.clear();
    return on && StoredPatientIds(on, refs.patients, known.patients) == 0 &&
           StoredSampleIds(on, refs.samples, known.samples) == 0;
  };
  if (!lookUp(c)) {
    DbConnection service;
    if (!OpenServiceConnection(service) || !lookUp(service.get())) {
      out.readFailure = "Не удалось проверить по базе данных пациентов и образцы, названные в файле.";
      return out;
    }
  }
  out.plan = CheckImport(tables.sheets, tables.workbook, cfg, known, role);
  return out;
}

int WriteImport(MYSQL* c, ImportPlan& plan, const ImportProgress& progress) {
  if (!plan.problems.empty()) return -1;
  return InsertImportedRows(c, plan.samples, plan.analyses, progress);
}

std::vector<uint64_t> ImportedSampleIds(const ImportPlan& plan) {
  std::vector<uint64_t> ids;
  for (const SampleRecord& s : plan.samples) ids.push_back(s.ID);
  for (const AnalysisRecord& a : plan.analyses) ids.push_back(a.SID);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

}  // namespace kovra
