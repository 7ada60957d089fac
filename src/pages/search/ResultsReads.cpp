/*
 * Runs each read for a results window in the same steps: open a service connection, make one
 * select for the whole set, and show a message before returning false. The connection is local to
 * the call, so none is held between reads.
 */
#include "pages/search/ResultsReads.h"

#include "db/patients.h"
#include "db/samples.h"
#include "frame/Seams.h"
#include "frame/ServiceConnection.h"
#include "frame/messages.h"

namespace kovra {

bool ReadSamplePatientIds(QWidget* parent, const std::vector<SampleRecord>& samples, std::vector<uint64_t>& ids) {
  // Zeros come first, so `ids` matches `samples` in length even when the connection fails.
  ids.assign(samples.size(), 0);
  DbConnection service;
  if (!OpenService(parent, service, msg::kNoPatientData)) return false;
  std::vector<uint64_t> sampleIds;
  sampleIds.reserve(samples.size());
  for (const SampleRecord& s : samples) sampleIds.push_back(s.ID);
  std::map<uint64_t, uint64_t> patientOf;
  const int rc = SelectSamplePatientIds(service.get(), sampleIds, patientOf);
  // Pairs found before a failure are still copied; the return value tells whether the set is
  // complete.
  for (size_t i = 0; i < samples.size(); ++i)
    if (auto it = patientOf.find(samples[i].ID); it != patientOf.end()) ids[i] = it->second;
  if (rc != 0) MessageBox(parent, QString::fromUtf8(msg::kNoPatientData));
  return rc == 0;
}

bool ReadPatients(QWidget* parent, const std::vector<uint64_t>& ids, std::map<uint64_t, PatientRecord>& out) {
  DbConnection service;
  if (!OpenService(parent, service, msg::kNoPatientData)) return false;
  if (SelectPatientsByIds(service.get(), ids, out) == 0) return true;
  MessageBox(parent, QString::fromUtf8(msg::kNoPatientData));
  return false;
}

bool ReloadAnalyses(QWidget* parent, std::vector<SampleRecord>& samples) {
  // Old analyses go before the connection opens, so a failed open leaves the samples with none.
  for (SampleRecord& s : samples) s.analyses.clear();
  DbConnection service;
  if (!OpenService(parent, service, msg::kNoAnalysisData)) return false;
  int notOnce = 0;
  const int rc = ReloadSampleAnalyses(service.get(), samples, notOnce);
  // The more specific message wins, so the user sees one box, not two.
  if (notOnce > 0) MessageBox(parent, QStringLiteral("Некорректное количество найденных записей образцов"));
  else if (rc != 0) MessageBox(parent, QString::fromUtf8(msg::kNoAnalysisData));
  return rc == 0 && notOnce == 0;
}

}  // namespace kovra
