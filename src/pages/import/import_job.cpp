/*
 * Takes an import file through its two stages: checking it against the database, then writing the
 * resulting plan. CheckImportFile reads the tables, collects the IDs they refer to, finds which of
 * them are stored and hands everything to CheckImport. WriteImport accepts only a plan without
 * problems and turns the result of the insert into a message for the user. Most of its length
 * deals with a connection lost during the write, when the server has to be asked whether the rows
 * are there. ImportedSampleIds reads the IDs left in the plan, so it belongs after a successful
 * write.
 */
#include "pages/import/import_job.h"

#include <algorithm>

#include "db/login_context.h"

namespace kovra {
namespace {

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A role that may only add rows holds no SELECT of its own: then the IDs
// are read as the pages read what such a role sees.
bool ReadStoredIds(MYSQL* c, const ImportReferences& refs, KnownRows& known) {
  // Clears all three sets first, so that a first attempt which failed halfway leaves nothing for
  // the second to mix with. A null connection counts as a failed read.
  auto read = [&](MYSQL* on) {
    known.patients.clear();
    known.samples.clear();
    known.cards.clear();
    return on && StoredPatientIds(on, refs.patients, known.patients) == 0 &&
           StoredSampleIds(on, refs.samples, known.samples) == 0 &&
           StoredPatientCards(on, refs.cards, known.cards) == 0;
  };
  // The session's own connection comes first; the service connection is opened only when that read
  // fails.
  if (read(c)) return true;
  DbConnection service;
  return OpenServiceConnection(service) && read(service.get());
}

}  // namespace

CheckedFile CheckImportFile(MYSQL* c, const std::string& path, const Configuration& cfg,
                            const std::set<std::string>& places, RoleFlags role) {
  CheckedFile out;
  const ReadTables tables = ReadTableFile(path);
  if (!tables.problem.empty()) {
    // Row 0 with no sheet or column marks a problem of the whole file. The path given stands in
    // when the reader names no particular file.
    out.plan.problems.push_back({FileNameOf(tables.problemFile.empty() ? path : tables.problemFile), 0, "", "",
                                 tables.problem});
    return out;
  }
  const ImportReferences refs = ReferencedIds(tables.sheets, role);
  KnownRows known;
  known.places = places;
  if (!ReadStoredIds(c, refs, known)) {
    // The plan stays empty here, with no problems in it either, so a caller must look at
    // readFailure before taking an empty problem list as a pass.
    out.readFailure = "Не удалось проверить по базе данных пациентов и образцы, названные в файле.";
    return out;
  }
  out.plan = CheckImport(tables.sheets, tables.workbook, cfg, known, role);
  return out;
}

ImportOutcome WriteImport(MYSQL* c, ImportPlan& plan, const ImportProgress& progress,
                          const std::function<MYSQL*()>& reopen) {
  const std::string added = ImportCounts(plan);
  // Both refusals come before any statement is sent, so "nothing added" holds for them.
  if (!plan.problems.empty()) return {ImportOutcome::kFailed, "В файле есть проблемы: ничего не добавлено."};
  if (!c) return {ImportOutcome::kFailed, "Нет соединения с сервером: ничего не добавлено."};
  std::vector<uint64_t> tried;
  ImportWitness witness;
  const int rc = InsertImportedRows(c, {plan.patients, plan.samples, plan.samplePatients, plan.analyses}, progress,
                                    &tried, &witness);
  if (rc == 0) return {ImportOutcome::kWritten, "Добавлено: " + added + "."};
  if (rc == kImportCancelled) return {ImportOutcome::kCancelled, "Импорт отменён: ничего не добавлено."};
  if (!MarkedLost(c)) {
    // These two server errors mean the account may not insert the rows, which gets its own
    // message; any other error gets the general one.
    const bool refused = LastFailedStatementError() == 1142 || LastFailedStatementError() == 1143;
    return {ImportOutcome::kFailed, refused ? "Сервер не разрешил добавить эти строки: ничего не добавлено."
                                            : "Строки не удалось добавить: ничего не добавлено."};
  }
  // The connection went while the transaction was open: it was rolled back,
  // unless it went just after the server committed. A row the transaction
  // inserted says which.
  const ImportOutcome lost{ImportOutcome::kFailed, "Соединение с сервером потеряно: ничего не добавлено."};
  // Without a witness row there is nothing to look up, and nothing that could have been committed.
  if (!witness.table) return lost;  // no statement went through
  MYSQL* again = reopen ? reopen() : nullptr;
  bool stored = false;
  // `checked` says whether the question was answered and `stored` what the answer was, so `stored`
  // counts only once `checked` is true.
  bool checked = again && WitnessStored(again, witness, stored) == 0;
  if (!checked) {
    DbConnection service;  // a role that only adds rows may not read them
    checked = OpenServiceConnection(service) && WitnessStored(service.get(), witness, stored) == 0;
  }
  // Neither connection could answer, so the outcome is unknown. The user is told to search first,
  // because importing again could add the rows twice.
  if (!checked)
    return {ImportOutcome::kFailed, "Соединение с сервером потеряно; добавлены ли строки, проверить не удалось. "
                                    "Найдите их поиском, прежде чем импортировать файл снова."};
  if (!stored) return lost;
  // The rows did get in, so the IDs used in the attempt are copied into the plan for
  // ImportedSampleIds. If tried[0] is 501, the first sample gets ID 501 and each of its analyses
  // SID 501.
  for (size_t i = 0; i < plan.samples.size() && i < tried.size(); ++i) {
    plan.samples[i].ID = tried[i];
    for (AnalysisRecord& a : plan.samples[i].analyses) a.SID = tried[i];
  }
  return {ImportOutcome::kWritten, "Добавлено: " + added + " (соединение потеряно после подтверждения записи)."};
}

std::vector<uint64_t> ImportedSampleIds(const ImportPlan& plan) {
  std::vector<uint64_t> ids;
  for (const SampleRecord& s : plan.samples) ids.push_back(s.ID);
  for (const AnalysisRecord& a : plan.analyses) ids.push_back(a.SID);
  // Several analyses may belong to one sample: new samples 12 and 13 with analyses for 7 and 7
  // give 7, 12, 13.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

}  // namespace kovra
