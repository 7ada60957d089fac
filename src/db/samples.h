#pragma once
// Statements of tables samples and analysis: inserts (all 200 result
// columns), deletions, the storage-place update, the joined select with its
// two modes, the owning patient of a sample and the replaces of the editors.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "db/filters.h"
#include "db/records.h"
#include "db/statement.h"

namespace kovra {

// Statement texts.
std::string InsertAnalysisSql(const AnalysisRecord& a, const Escape& esc);
std::string InsertSampleSql(const SampleRecord& s, const Escape& esc);
std::string UpdateSampleLocationSql(std::string_view LOCDESCR, uint64_t ID, int32_t LOCATION,
                                    int32_t LOCTYPE, int32_t SFORM, const DbDate& STORDATE,
                                    const Escape& esc);
std::string SelectSamplesSql(const SampleFilter& f, const Escape& esc);

// 0 on success; the refusing mysql_query value or -1 otherwise, each failure
// logged. An ID of 0 on entry receives the server's new ID.
int InsertAnalysis(MYSQL* connection, AnalysisRecord& analysis);
// With withAnalyses, the analyses follow under the sample's ID, stopping at
// the first that fails; then nothing of it stays (one transaction) and the
// record keeps the IDs it came with.
int InsertSample(SampleRecord& sample, MYSQL* connection, int withAnalyses);
// With withAnalyses, each analysis first, in one transaction; their failures
// are logged only.
int DeleteSample(MYSQL* connection, uint64_t ID, int withAnalyses);
int DeleteAnalysis(MYSQL* connection, uint64_t ID);
// On the user connection; kRowGone when the sample is gone.
int UpdateSampleLocation(std::string_view LOCDESCR, uint64_t ID, int32_t LOCATION, int32_t LOCTYPE,
                         int32_t SFORM, const DbDate& STORDATE);
int UpdateSampleLocationOn(MYSQL* connection, std::string_view LOCDESCR, uint64_t ID, int32_t LOCATION,
                           int32_t LOCTYPE, int32_t SFORM, const DbDate& STORDATE);

// Select mode when count is 0 on entry: array receives the matching samples
// with their matching analyses and count their number. Release mode
// otherwise: the array is freed, count is left for the caller to clear. Read
// over the binary protocol unless told otherwise.
int SelectSamples(const SampleFilter& f, MYSQL* connection, std::vector<SampleRecord>& array,
                  int& count, Protocol protocol = Protocol::Binary);

// PATID of the sample, through the user connection; 0 when there is none or
// on any failure.
uint64_t GetSamplePatientId(uint64_t ID);

// Delete and insert again under the same ID, as one transaction on the
// connection (in its transaction if one is open): a refused insert leaves
// the stored row as it was, and a row another client deleted meanwhile is
// not written again. 0, kRowGone (nothing changes), kCommitUnknown, or -1.
int ReplaceSampleOn(MYSQL* connection, SampleRecord& sample);
int ReplaceAnalysisOn(MYSQL* connection, AnalysisRecord& analysis);

// DeleteSample with analyses where any refused deletion fails the whole
// (for deletions that must be all or nothing inside a transaction).
int DeleteSampleStrict(MYSQL* connection, uint64_t ID);
// The same as one transaction of its own, handing out the IDs of the
// analyses that went with the sample (their document folders go after the
// commit).
int DeleteSampleWithAnalyses(MYSQL* connection, uint64_t ID, std::vector<uint64_t>& analysisIds);

// Whether a sample of this ID is stored: 0 and `exists`, or the statement's
// failure.
int SampleExists(MYSQL* connection, uint64_t ID, bool& exists);
// The sample's analyses in the order of their IDs; `samples` receives how
// many samples have the ID (0: none). 0 on success.
// The sample of this ID with its analyses (count 0 when there is none).
int SelectSampleRows(MYSQL* connection, uint64_t sampleId, std::vector<SampleRecord>& found, int& count);
int SelectSampleAnalyses(MYSQL* connection, uint64_t sampleId, std::vector<AnalysisRecord>& analyses,
                         int& samples);
// The PATID the server holds for each of the samples, read by chunks of IDs;
// samples it does not hold are absent. 0, or the first failure (the chunks
// after it are still read).
int SelectSamplePatientIds(MYSQL* connection, const std::vector<uint64_t>& sampleIds,
                           std::map<uint64_t, uint64_t>& patientOf);
// Replaces each sample's analyses by all of its stored analyses. A sample
// the server does not hold exactly once is left without analyses and
// counted in `notOnce`. 0, or the first failure.
int ReloadSampleAnalyses(MYSQL* connection, std::vector<SampleRecord>& samples, int& notOnce);

}  // namespace kovra
