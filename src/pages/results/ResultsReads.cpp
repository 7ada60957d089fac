/*
 * Each function wraps one database read in ReadOnService and then settles what the caller's
 * containers hold for each outcome. After a cancel the IDs are all 0, the patient map is empty and
 * the analyses are the earlier ones.
 */
#include "pages/results/ResultsReads.h"

#include "db/patients.h"
#include "db/samples.h"
#include "frame/Seams.h"
#include "frame/messages.h"

namespace kovra {

ReadOutcome ReadSamplePatientIds(QWidget* parent, const std::vector<SampleRecord>& samples,
                                 std::vector<uint64_t>& ids) {
  // Sizing with zeros first keeps `ids` parallel to `samples` on every path, including a cancel.
  ids.assign(samples.size(), 0);
  std::vector<uint64_t> sampleIds;
  sampleIds.reserve(samples.size());
  for (const SampleRecord& s : samples) sampleIds.push_back(s.ID);
  std::map<uint64_t, uint64_t> patientOf;
  const ReadOutcome read = ReadOnService(parent, QStringLiteral("Чтение образцов…"), msg::kNoPatientData,
                                         [&](MYSQL* c) { return SelectSamplePatientIds(c, sampleIds, patientOf); });
  // What was read before a failure is kept.
  if (read != ReadOutcome::kCancelled)
    for (size_t i = 0; i < samples.size(); ++i)
      if (auto it = patientOf.find(samples[i].ID); it != patientOf.end()) ids[i] = it->second;
  return read;
}

ReadOutcome ReadPatients(QWidget* parent, const std::vector<uint64_t>& ids, std::map<uint64_t, PatientRecord>& out) {
  const ReadOutcome read = ReadOnService(parent, QStringLiteral("Чтение пациентов…"), msg::kNoPatientData,
                                         [&](MYSQL* c) { return SelectPatientsByIds(c, ids, out); });
  // A cancelled read may have filled part of the map, which must not pass for a full answer.
  if (read == ReadOutcome::kCancelled) out.clear();
  return read;
}

// The lists are moved out and back by index, so the samples must keep their number and order
// during the read.
ReadOutcome ReloadAnalyses(QWidget* parent, std::vector<SampleRecord>& samples) {
  // The analyses held so far stand aside, to come back if the user cancels.
  std::vector<AnalysisList> held;
  held.reserve(samples.size());
  for (SampleRecord& s : samples) held.push_back(std::move(s.analyses));
  int notOnce = 0;
  const ReadOutcome read = ReadOnService(parent, QStringLiteral("Чтение анализов…"), msg::kNoAnalysisData,
                                         [&](MYSQL* c) {
                                           // A sample found other than once is said instead of the failure.
                                           const int rc = ReloadSampleAnalyses(c, samples, notOnce);
                                           // Returning 0 keeps ReadOnService from reporting a
                                           // database error, so the user sees only the message
                                           // below; the outcome then becomes kFailed there.
                                           return notOnce > 0 ? 0 : rc;
                                         });
  if (read == ReadOutcome::kCancelled) {
    for (size_t i = 0; i < samples.size(); ++i) samples[i].analyses = std::move(held[i]);
    return read;
  }
  if (read == ReadOutcome::kDone && notOnce > 0) {
    MessageBox(parent, QStringLiteral("Некорректное количество найденных записей образцов"));
    return ReadOutcome::kFailed;
  }
  return read;
}

}  // namespace kovra
