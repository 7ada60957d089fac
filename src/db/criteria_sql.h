#pragma once
// Pieces shared by the statements of patients, samples and the combined
// query: the criterion fragments of both filters and the guard that turns a
// non-finite number or exhausted memory into a logged failure.
#include <functional>
#include <string>
#include <string_view>

#include "db/filters.h"
#include "db/statement.h"

namespace kovra {

// A double as a statement literal: FormatDouble's text, except that a
// magnitude needing more digits than the server's exact decimal literals hold
// (65) is written in exponent form, which the server reads as a double
// instead of clipping it. Throws NonFiniteValue for a NaN or infinity.
std::string SqlDouble(double v);

// Appends the patient criteria in their fixed order. Columns get `prefix`
// ("" or "t1."); the first fragment leads with " WHERE" when whereFirst,
// every other with " AND".
void AppendPatientCriteria(std::string& sql, const PatientFilter& f, const Escape& esc,
                           std::string_view prefix, bool whereFirst);

// Appends the sample criteria (not the analysis group), each with " AND".
void AppendSampleCriteria(std::string& sql, const SampleFilter& f, const Escape& esc,
                          std::string_view prefix);

// Appends the analysis group on t2 when useAnalysis is set.
void AppendAnalysisCriteria(std::string& sql, const SampleFilter& f, const Escape& esc);

// Runs fn. A NaN or infinity that would go into the statement logs
// failMessage and the reason; exhausted memory logs "Failed to allocate
// memory". Both return -1.
int Guarded(std::string_view failMessage, const std::function<int()>& fn);

}  // namespace kovra
