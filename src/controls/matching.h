#pragma once
// Client-side matching over records already in memory: cp1251 case folding,
// wildcard masks, date ranges and the sample and analysis predicates.
// Texts are cp1251 bytes.
#include <array>
#include <string>
#include <string_view>

#include "config/cp1251.h"
#include "db/filters.h"
#include "db/records.h"

namespace kovra {

// Whole-text, case-insensitive wildcard test: "*" any run (also none),
// "?" exactly one character, "+" one or more. Every other character is
// literal; nothing escapes a wildcard.
bool MaskMatch(std::string_view text, std::string_view mask);

// from <= date <= to, comparing year, then month, then day.
bool DateInRange(const DbDate& from, const DbDate& to, const DbDate& date);

// Sets the use flags of criteria filled from a page: useRES, useADESCR and
// useEXTRADESCR from the values; useATYPE and useADATE are only ever set.
void DeriveAnalysisFlags(AnalysisCriteria& criteria);

// A bound equal to NO_VALUE is no bound. A result for which IsNoValue holds
// is missing and passes only when neither of its bounds is set.
bool AnalysisMatchesStrict(const AnalysisCriteria& criteria, const AnalysisRecord& analysis);

// The sample's own criteria of a filter, the storage date included; first
// failure ends the test. The analysis group is not looked at. A location
// from the tree (exactLOCDESCR) must equal the sample's byte for byte.
bool SampleMatches(const SampleFilter& filter, const SampleRecord& sample);

}  // namespace kovra
