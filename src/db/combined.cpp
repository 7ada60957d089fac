/*
 * Joins patients, samples and analyses in one statement and splits every row two ways: a grouper
 * collects the patients, a decoder the samples with their analyses. Both fill local vectors, which
 * are ordered and handed to the caller only once reading has ended.
 */
#include "db/combined.h"

#include "db/criteria_sql.h"
#include "db/record_arena.h"

namespace kovra {
namespace {

// The select list puts t1.* first, so patient columns are 0 to 11, the 14 sample columns 12 to 25,
// and the analysis starts at 26.
constexpr int kFirstSampleColumn = 12;

int DecodeCombinedRow(const Row& row, PatientRowGrouper& patients, SampleRowDecoder& samples) {
  if (int rc = patients.Add(row); rc != 0) return rc;
  return samples.Add(row, kFirstSampleColumn);
}

}  // namespace

std::string SelectCombinedSql(const PatientFilter& pf, const SampleFilter& sf, const Escape& esc) {
  // The inner join drops patients without samples; the outer join keeps a sample without analyses,
  // its t3 columns NULL.
  std::string sql =
      "SELECT t1.*, t2.*, t3.* from patients as t1, samples as t2 LEFT OUTER JOIN analysis AS t3 "
      "ON t2.ID = t3.SID WHERE t1.ID = t2.PATID";
  // The join condition already opened the WHERE, so even the first patient criterion must lead
  // with AND.
  AppendPatientCriteria(sql, pf, esc, "t1.", false);
  AppendSampleCriteria(sql, sf, esc, "t2.");
  // No ORDER BY: sorting the joined rows, TEXT columns and all, would cost
  // the server an on-disk temporary table; the client orders the records.
  sql += ";";
  return sql;
}

int SelectCombined(MYSQL* c, const PatientFilter& pf, const SampleFilter& sf,
                   std::vector<SampleRecord>& samples, int& sampleCount,
                   std::vector<PatientRecord>& patients, int& patientCount, Protocol protocol) {
  if (sampleCount != 0 || patientCount != 0) {
    // Swapping with a temporary gives the memory back, which clear() would not.
    std::vector<SampleRecord>().swap(samples);
    std::vector<PatientRecord>().swap(patients);
    return 0;
  }
  // Built once; the order must follow the select list.
  static const std::vector<ColumnKind> columns =
      JoinedColumnKinds({PatientColumnKinds(), SampleColumnKinds(), AnalysisColumnKinds()});
  std::vector<SampleRecord> foundSamples;
  std::vector<PatientRecord> foundPatients;
  bool decoding = false;
  RecordArena* arena = RecordArena::Open();
  int rc = Guarded("Failed to select combined stuff", [&] {
    SampleRowDecoder decoder(foundSamples, arena);
    PatientRowGrouper grouper(foundPatients);
    int rc = SelectEach(c, SelectCombinedSql(pf, sf, EscapeOn(c)), "Failed to select combined stuff", columns,
                        [&](const Row& row) {
                          decoding = true;
                          return DecodeCombinedRow(row, grouper, decoder);
                        },
                        protocol);
    if (rc == 0) rc = decoder.Finish();
    if (rc == 0) OrderPatients(foundPatients), OrderSamplesByPatient(foundSamples);
    return rc;
  });
  // Before any row was read the outputs stay untouched; after, they are
  // emptied on failure.
  if (rc != 0) foundSamples.clear(), foundPatients.clear();
  arena->Close();
  if (rc != 0 && !decoding) return rc;
  // A successful read without rows also gets here, leaving empty vectors and zero counts.
  samples = std::move(foundSamples);
  patients = std::move(foundPatients);
  sampleCount = static_cast<int>(samples.size());
  patientCount = static_cast<int>(patients.size());
  return rc;
}

}  // namespace kovra
