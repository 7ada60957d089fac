/*
 * Fills in what a set of found samples still lacks by asking the server for patient records,
 * patient IDs and analyses. The three functions do not depend on each other: each opens its own
 * connection with the service parameters of the login, and on failure shows a message and returns
 * -1 before sending a statement. Once connected, a record or chunk that cannot be read does not
 * stop the loop, so the rest is still filled in.
 */
#include "pages/search/results_reads.h"

#include <algorithm>

#include "config/numbers.h"
#include "db/filters.h"
#include "db/login_context.h"
#include "config/message_sink.h"
#include "db/patients.h"
#include "db/samples.h"
#include "db/statement.h"

namespace kovra {

int FetchPatients(const std::vector<uint64_t>& ids, std::map<uint64_t, PatientRecord>& out) {
  DbConnection service;
  if (Connect(service, Login().serviceParams) != 0) {
    ShowMessage("Не удается получить данные по пациенту");
    return -1;
  }
  // Sorted first because std::unique joins only neighbours: 7, 3, 7 becomes 3, 7, and patient 7 is
  // read once.
  std::vector<uint64_t> distinct(ids);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  for (uint64_t id : distinct) {
    PatientFilter f;
    InitPatientFilter(f);
    f.useID = 1;
    f.ID = id;
    std::vector<PatientRecord> found;
    int count = 0;
    // One row each: the text protocol spares the prepare's round trips.
    SelectPatients(f, service.get(), found, count, Protocol::Text);
    if (count == 1) out[id] = std::move(found[0]);
    if (count > 0) SelectPatients(f, service.get(), found, count);
  }
  return 0;
}

int ReadSamplePatientIds(const std::vector<SampleRecord>& samples, std::vector<uint64_t>& ids) {
  // Sized before connecting, so ids matches samples index for index even when -1 is returned.
  ids.assign(samples.size(), 0);
  DbConnection service;
  if (Connect(service, Login().serviceParams) != 0) {
    ShowMessage("Не удается получить данные по пациенту");
    return -1;
  }
  // Many samples at once: the same column, read by chunks of IDs.
  constexpr size_t kChunk = 500;
  std::map<uint64_t, uint64_t> patientOf;
  // 1200 samples make three statements, with 500, 500 and 200 IDs.
  for (size_t first = 0; first < samples.size(); first += kChunk) {
    std::string sql = "SELECT ID, PATID FROM samples WHERE ID IN (";
    for (size_t i = first; i < std::min(samples.size(), first + kChunk); ++i)
      SqlAppend(sql, i == first ? "%llu" : ", %llu", {samples[i].ID});
    sql += ");";
    Result res;
    // A failed chunk is passed over; its samples keep the 0 assigned above.
    if (Select(service.get(), sql, "Error in patient ID retrieval", 2, res) != 0) continue;
    while (MYSQL_ROW row = res.Fetch()) patientOf[U64OrZero(row[0])] = U64OrZero(row[1]);
  }
  // Rows need not come in the order of the IDs asked for, so they are matched by ID, not by
  // position.
  for (size_t i = 0; i < samples.size(); ++i) {
    auto it = patientOf.find(samples[i].ID);
    if (it != patientOf.end()) ids[i] = it->second;
  }
  return 0;
}

int ReloadSampleAnalyses(std::vector<SampleRecord>& samples) {
  // Cleared before connecting, so no old analyses remain when -1 is returned.
  for (SampleRecord& s : samples) s.analyses.clear();
  DbConnection service;
  if (Connect(service, Login().serviceParams) != 0) {
    ShowMessage("Не удается получить данные по анализам");
    return -1;
  }
  int result = 0;
  for (SampleRecord& s : samples) {
    SampleFilter f;
    ClearSampleFilter(f);
    f.useID = 1;
    f.ID = s.ID;
    std::vector<SampleRecord> found;
    int count = 0;
    const int rc = SelectSamples(f, service.get(), found, count);
    if (count != 1) {
      ShowMessage("Некорректное количество найденных записей образцов");
      result = -1;
    } else {
      s.analyses = std::move(found[0].analyses);
      // The last failure decides the result: a nonzero rc here replaces a -1 from an earlier
      // sample.
      if (rc != 0) result = rc;
    }
    if (count > 0) SelectSamples(f, service.get(), found, count);
  }
  return result;
}

}  // namespace kovra
