/*
 * Pairs small changes to a search filter with the SQL condition each must produce, so a test can
 * apply a change, build a statement and compare the text. The cases stand in the order in which
 * the statement builders write their conditions, and a test that applies them all to one filter
 * relies on that order. Patient and sample cases take the table alias as a prefix, since it
 * differs between statements; the analysis cases have theirs fixed.
 */
#pragma once
// The search criteria, one case each: how a filter sets it and the fragment
// it adds to a statement's text. Shared by the statement texts and the
// reads that must give the same records however the server orders rows.
#include <functional>
#include <string>
#include <vector>

#include "config/cp1251.h"
#include "db/filters.h"

namespace kovra::test {

// A setter touches only the fields of its own criterion, so cases can be applied one after another
// to the same filter without undoing each other.
template <typename Filter>
struct Criterion {
  const char* name;
  std::function<void(Filter&)> set;
  // Starts with the four characters " AND", which CheckCriteria swaps for " WHERE" when the
  // statement has no condition yet.
  std::string fragment;  // as appended after other criteria
};

// Masks with a quote, a backslash and REGEXP characters (escaped: literal).
constexpr const char* kQuoteMask = "O'N?";
// The backslash becomes two in the regular expression, four in the SQL text and eight in the C++
// literals below. The dot and brackets are escaped too, while the final * turns into .* before the
// closing \z.
constexpr const char* kSlashMask = "a\\b.[c]*";

// The prefix goes before every column, the second bound of a range included: "" gives SEX = 1,
// "t1." gives t1.SEX = 1. The ID case uses the largest unsigned 64-bit value, which a signed
// conversion would print as -1.
inline std::vector<Criterion<PatientFilter>> PatientCriteria(const std::string& p) {
  // Ends the lower bound and leads into the upper one. The year is padded to four digits but month
  // and day are not: {950, 1, 2} reads 0950-1-2.
  const std::string range = "('0950-1-2', '%Y-%m-%d') AND ";
  // StatusDays sets just the minimum; 365000 is the upper bound written when the case leaves the
  // maximum alone. In DIAG_DESCR the text after the leading * sits in an atomic group, so once
  // found it is not searched for again further on. In COMMENT, % and _ stay plain, since REGEXP
  // gives them no meaning.
  return {
      {"ID", [](PatientFilter& f) { f.useID = 1, f.ID = 18446744073709551615ull; },
       " AND " + p + "ID=18446744073709551615"},
      {"Names", [](PatientFilter& f) { f.useNames = 1, f.LNAMEMask = Cp("Ив*"), f.FNAMEMask = kQuoteMask, f.MNAMEMask = kSlashMask; },
       " AND " + p + "LNAME REGEXP '" + Cp("^Ив.*") + "\\\\z' AND " + p + "FNAME REGEXP '^O\\'N.\\\\z' AND " + p +
           "MNAME REGEXP '^a\\\\\\\\b\\\\.\\\\[c\\\\].*\\\\z'"},
      {"BDATE", [](PatientFilter& f) { f.useBDATE = 1, f.BDATEFrom = {950, 1, 2}, f.BDATETo = {2000, 12, 31}; },
       " AND " + p + "BDATE >= STR_TO_DATE" + range + p + "BDATE <= STR_TO_DATE('2000-12-31', '%Y-%m-%d')"},
      {"SEX", [](PatientFilter& f) { f.useSEX = 1, f.SEX = 1; }, " AND " + p + "SEX = 1"},
      {"DIAG", [](PatientFilter& f) { f.useDIAG = 1, f.DIAG = 7; }, " AND " + p + "DIAG = 7"},
      {"DIAG_DESCR", [](PatientFilter& f) { f.useDIAG_DESCR = 1, f.DIAG_DESCRMask = "*\"x\"*"; },
       " AND " + p + "DIAG_DESCR REGEXP '^(?>.*?\\\"x\\\").*\\\\z'"},
      {"DIAG_DATE", [](PatientFilter& f) { f.useDIAG_DATE = 1, f.DIAG_DATEFrom = {950, 1, 2}, f.DIAG_DATETo = {2001, 2, 3}; },
       " AND " + p + "DIAG_DATE >= STR_TO_DATE" + range + p + "DIAG_DATE <= STR_TO_DATE('2001-2-3', '%Y-%m-%d')"},
      {"COMMENT", [](PatientFilter& f) { f.useCOMMENT = 1, f.COMMENTMask = "%_\\"; },
       " AND " + p + "COMMENT REGEXP '^%_\\\\\\\\\\\\z'"},
      {"CUR_STATUS", [](PatientFilter& f) { f.useCUR_STATUS = 1, f.CUR_STATUS = 3; }, " AND " + p + "CUR_STATUS = 3"},
      {"StatusDays", [](PatientFilter& f) { f.useStatusDays = 1, f.StatusDaysMin = 10; },
       " AND " + p + "ST_DATE >= " + p + "DIAG_DATE + INTERVAL 10 DAY AND " + p + "ST_DATE <= " + p +
           "DIAG_DATE + INTERVAL 365000 DAY"},
  };
}

inline std::vector<Criterion<SampleFilter>> SampleCriteria(const std::string& p) {
  const std::string range = "('0999-1-2', '%Y-%m-%d') AND ";
  // RNAQ and RIN write the upper bound before the lower one. 0.12345678 keeps all its digits
  // because six decimals would change it, while 0.5 is filled up to 0.500000. The LOCDESCR mask
  // holds \A, which would be an anchor in the expression if its backslash were not escaped.
  return {
      {"ID", [](SampleFilter& f) { f.useID = 1, f.ID = 77; }, " AND " + p + "ID=77"},
      {"TYPE", [](SampleFilter& f) { f.useTYPE = 1, f.TYPE = 2; }, " AND " + p + "TYPE=2"},
      {"SDATE", [](SampleFilter& f) { f.useSDATE = 1, f.SDATEFrom = {999, 1, 2}, f.SDATETo = {2012, 3, 5}; },
       " AND " + p + "SDATE >= STR_TO_DATE" + range + p + "SDATE <= STR_TO_DATE('2012-3-5', '%Y-%m-%d')"},
      {"LOCATION", [](SampleFilter& f) { f.useLOCATION = 1, f.LOCATION = 4; }, " AND " + p + "LOCATION=4"},
      {"LOCDESCR", [](SampleFilter& f) { f.useLOCDESCR = 1, f.LOCDESCRMask = "\\Все\\A*"; },
       " AND " + p + "LOCDESCR REGEXP '^\\\\\\\\Все\\\\\\\\A.*\\\\z'"},
      {"DESCR", [](SampleFilter& f) { f.useDESCR = 1, f.DESCRMask = kQuoteMask; },
       " AND " + p + "DESCR REGEXP '^O\\'N.\\\\z'"},
      {"SOURCETYPE", [](SampleFilter& f) { f.useSOURCETYPE = 1, f.SOURCETYPE = 5; }, " AND " + p + "SOURCETYPE=5"},
      {"RDATE", [](SampleFilter& f) { f.useRDATE = 1, f.RDATEFrom = {999, 1, 2}, f.RDATETo = {2013, 4, 6}; },
       " AND " + p + "RDATE >= STR_TO_DATE" + range + p + "RDATE <= STR_TO_DATE('2013-4-6', '%Y-%m-%d')"},
      {"STORDATE", [](SampleFilter& f) { f.useSTORDATE = 1, f.STORDATEFrom = {999, 1, 2}, f.STORDATETo = {2014, 5, 7}; },
       " AND " + p + "STORDATE >= STR_TO_DATE" + range + p + "STORDATE <= STR_TO_DATE('2014-5-7', '%Y-%m-%d')"},
      {"RNAQ", [](SampleFilter& f) { f.useRNAQ = 1, f.RNAQMin = 0.5, f.RNAQMax = 0.12345678; },
       " AND " + p + "RNAQ <= 0.12345678 AND " + p + "RNAQ >= 0.500000"},
      {"RIN", [](SampleFilter& f) { f.useRIN = 1, f.RINMin = -1, f.RINMax = 10; },
       " AND " + p + "RIN <= 10.000000 AND " + p + "RIN >= -1.000000"},
      {"LOCTYPE", [](SampleFilter& f) { f.useLOCTYPE = 1, f.LOCTYPE = 6; }, " AND " + p + "LOCTYPE=6"},
      {"SFORM", [](SampleFilter& f) { f.useSFORM = 1, f.SFORM = 8; }, " AND " + p + "SFORM=8"},
  };
}

// The analysis group; every case has useAnalysis set.
inline std::vector<Criterion<SampleFilter>> AnalysisCriteria() {
  // The setters leave useAnalysis alone, so the caller must open that gate or none of these
  // fragments appears. RES bounds the first and the last of the 200 results from one side each;
  // the untouched slots must add nothing.
  return {
      {"ATYPE", [](SampleFilter& f) { f.useATYPE = 1, f.ATYPE = 3; }, " AND t2.TYPE=3"},
      {"ADATE", [](SampleFilter& f) { f.useADATE = 1, f.ADATEFrom = {2010, 1, 1}, f.ADATETo = {2011, 1, 1}; },
       " AND t2.ADATE >= STR_TO_DATE('2010-1-1', '%Y-%m-%d') AND t2.ADATE <= STR_TO_DATE('2011-1-1', '%Y-%m-%d')"},
      {"ADESCR", [](SampleFilter& f) { f.useADESCR = 1, f.ADESCRMask = kSlashMask; },
       " AND t2.DESCR REGEXP '^a\\\\\\\\b\\\\.\\\\[c\\\\].*\\\\z'"},
      {"EXTRADESCR", [](SampleFilter& f) { f.useEXTRADESCR = 1, f.EXTRADESCRMask = "?"; },
       " AND t2.EXTRADESCR REGEXP '^.\\\\z'"},
      {"RES", [](SampleFilter& f) { f.useRES = 1, f.RESMin[0] = 1.5, f.RESMax[199] = 2; },
       " AND t2.RES0 >= 1.500000 AND t2.RES199 <= 2.000000"},
  };
}

}  // namespace kovra::test
