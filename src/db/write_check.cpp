#include "db/write_check.h"

#include <algorithm>
#include <map>
#include <vector>

#include "db/patients.h"
#include "db/samples.h"
#include "db/statement.h"

namespace kovra {
namespace {

// The sample with its analyses as stored; found false when it is gone.
int ReadSample(MYSQL* c, uint64_t id, bool& found, SampleRecord& out) {
  std::vector<SampleRecord> samples;
  int count = 0;
  if (SelectSampleRows(c, id, samples, count) != 0) return -1;
  found = !samples.empty();
  if (found) out = std::move(samples.front());
  return 0;
}

// The patient as stored; found false when it is gone.
int ReadPatient(MYSQL* c, uint64_t id, bool& found, PatientRecord& out) {
  std::map<uint64_t, PatientRecord> patients;
  if (SelectPatientsByIds(c, {id}, patients) != 0) return -1;
  found = patients.count(id) != 0;
  if (found) out = std::move(patients[id]);
  return 0;
}

}  // namespace

Landed SampleLanded(MYSQL* c, const SampleRecord& sent) {
  if (!c || sent.ID == 0) return Landed::Unknown;
  bool found = false;
  SampleRecord stored;
  if (ReadSample(c, sent.ID, found, stored) != 0) return Landed::Unknown;
  if (!found) return Landed::No;
  // The analyses sent with the sample are stored with it; any others it
  // has are not this write's.
  for (const AnalysisRecord& a : sent.analyses) {
    auto it = std::find_if(stored.analyses.begin(), stored.analyses.end(),
                           [&](const AnalysisRecord& s) { return s.ID == a.ID; });
    if (it == stored.analyses.end() || !(*it == a)) return Landed::No;
  }
  SampleRecord own = sent;
  own.analyses.clear();
  stored.analyses.clear();
  return stored == own ? Landed::Yes : Landed::No;
}

Landed AnalysisLanded(MYSQL* c, const AnalysisRecord& sent) {
  if (!c || sent.ID == 0) return Landed::Unknown;
  bool found = false;
  SampleRecord owner;
  if (ReadSample(c, sent.SID, found, owner) != 0) return Landed::Unknown;
  for (const AnalysisRecord& a : owner.analyses)
    if (a.ID == sent.ID) return a == sent ? Landed::Yes : Landed::No;
  return Landed::No;
}

Landed PatientLanded(MYSQL* c, const PatientRecord& sent) {
  if (!c || sent.ID == 0) return Landed::Unknown;
  bool found = false;
  PatientRecord stored;
  if (ReadPatient(c, sent.ID, found, stored) != 0) return Landed::Unknown;
  return found && stored == sent ? Landed::Yes : Landed::No;
}

Landed SampleDeleted(MYSQL* c, uint64_t id) {
  if (!c) return Landed::Unknown;
  bool exists = false;
  if (SampleExists(c, id, exists) != 0) return Landed::Unknown;
  return exists ? Landed::No : Landed::Yes;
}

Landed PatientDeleted(MYSQL* c, uint64_t id) {
  if (!c) return Landed::Unknown;
  bool found = false;
  PatientRecord stored;
  if (ReadPatient(c, id, found, stored) != 0) return Landed::Unknown;
  return found ? Landed::No : Landed::Yes;
}

}  // namespace kovra
