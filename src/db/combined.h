#pragma once
// One statement over patients, their samples and the samples' analyses,
// restricted by a patient filter and a sample filter at once, split into
// distinct patients and samples that carry their analyses.
#include <string>
#include <vector>

#include "db/filters.h"
#include "db/records.h"
#include "db/statement.h"

namespace kovra {

constexpr unsigned kCombinedColumns = 12 + 14 + 207;

// The statement text; the analysis group of the sample filter takes no part.
std::string SelectCombinedSql(const PatientFilter& pf, const SampleFilter& sf, const Escape& esc);

// Select mode when both counts are 0 on entry: fills the four outputs (a
// sample belongs to the patient whose ID is its PATID). Release mode when
// either is non-zero: frees both arrays; the counts are left for the caller.
// 0 on success, the refusing mysql_query value, or -1; each failure logged.
// Read over the binary protocol unless told otherwise.
int SelectCombined(MYSQL* connection, const PatientFilter& pf, const SampleFilter& sf,
                   std::vector<SampleRecord>& samples, int& sampleCount,
                   std::vector<PatientRecord>& patients, int& patientCount,
                   Protocol protocol = Protocol::Binary);

}  // namespace kovra
