#pragma once
// Selection criteria: each criterion is a flag (non-zero: used) and its
// values; a criterion whose flag is zero contributes nothing. Masks are
// wildcard texts ("*" any run, "?" one character), cp1251.
#include <array>
#include <cstdint>
#include <string>

#include "db/records.h"

namespace kovra {

struct PatientFilter {
  int32_t useID = 0;
  uint64_t ID = 0;
  int32_t useNames = 0;
  std::string LNAMEMask = "*", FNAMEMask = "*", MNAMEMask = "*";
  int32_t useBDATE = 0;
  DbDate BDATEFrom, BDATETo;
  int32_t useSEX = 0;
  uint32_t SEX = 0;
  int32_t useDIAG = 0;
  uint32_t DIAG = 0;
  int32_t useDIAG_DESCR = 0;
  std::string DIAG_DESCRMask = "*";
  // Set when the mask is a text copied from a stored record: it then matches
  // the texts that begin with it, literally (letter case aside), whatever
  // wildcard or REGEXP characters it holds.
  int32_t literalDIAG_DESCR = 0;
  int32_t useDIAG_DATE = 0;
  DbDate DIAG_DATEFrom, DIAG_DATETo;
  int32_t useCOMMENT = 0;
  std::string COMMENTMask = "*";
  int32_t literalCOMMENT = 0;  // as literalDIAG_DESCR
  int32_t useCUR_STATUS = 0;
  uint32_t CUR_STATUS = 0;
  int32_t useStatusDays = 0;
  uint32_t StatusDaysMin = 0;
  uint32_t StatusDaysMax = 365000;
};

// Every flag and value zero, masks "*", StatusDaysMax 365000.
void InitPatientFilter(PatientFilter& f);
// As Init, but the masks are absent (empty).
void ReleasePatientFilter(PatientFilter& f);

// The analysis group of a sample filter as one record.
struct AnalysisCriteria {
  AnalysisCriteria() { RESMin.fill(NO_VALUE), RESMax.fill(NO_VALUE); }
  int32_t useATYPE = 0;
  uint32_t ATYPE = 0;
  int32_t useADATE = 0;
  DbDate ADATEFrom, ADATETo;
  int32_t useADESCR = 0;
  std::string ADESCRMask;
  int32_t useEXTRADESCR = 0;
  std::string EXTRADESCRMask;
  int32_t useRES = 0;
  std::array<double, kResultCount> RESMin;
  std::array<double, kResultCount> RESMax;
};

struct SampleFilter {
  SampleFilter() { RESMin.fill(-2e30), RESMax.fill(2e30); }
  int32_t useID = 0;
  uint64_t ID = 0;
  int32_t useTYPE = 0;
  uint32_t TYPE = 0;
  int32_t useSDATE = 0;
  DbDate SDATEFrom, SDATETo;
  int32_t useLOCATION = 0;
  uint32_t LOCATION = 0;
  int32_t useLOCDESCR = 0;
  std::string LOCDESCRMask;
  // Set when the mask is a place from the location tree: LOCDESCR must equal
  // it byte for byte (its backslashes and any REGEXP characters included).
  int32_t exactLOCDESCR = 0;
  int32_t useDESCR = 0;
  std::string DESCRMask;
  int32_t useAnalysis = 0;  // gate of the analysis group below
  int32_t useATYPE = 0;
  uint32_t ATYPE = 0;
  int32_t useADATE = 0;
  DbDate ADATEFrom, ADATETo;
  int32_t useADESCR = 0;
  std::string ADESCRMask;
  int32_t useEXTRADESCR = 0;
  std::string EXTRADESCRMask;
  int32_t useRES = 0;
  std::array<double, kResultCount> RESMin;  // 0.0: no lower bound
  std::array<double, kResultCount> RESMax;  // IsNoValue: no upper bound
  int32_t useSOURCETYPE = 0;
  uint32_t SOURCETYPE = 0;
  int32_t useRDATE = 0;
  DbDate RDATEFrom, RDATETo;
  int32_t useRNAQ = 0;
  double RNAQMin = 0, RNAQMax = 0;
  int32_t useRIN = 0;
  double RINMin = 0, RINMax = 0;
  int32_t useLOCTYPE = 0;
  uint32_t LOCTYPE = 0;
  int32_t useSFORM = 0;
  uint32_t SFORM = 0;
  int32_t useSTORDATE = 0;
  DbDate STORDATEFrom, STORDATETo;
};

// Every field zero, masks absent, RESMin -2e30 and RESMax 2e30.
void ClearSampleFilter(SampleFilter& f);
// A cleared filter (masks "*") for the one sample of this ID.
SampleFilter SampleIdFilter(uint64_t id);
void ReleaseSampleFilter(SampleFilter& f);

// The analysis group of a filter, taken whole.
AnalysisCriteria AnalysisCriteriaOf(const SampleFilter& f);

}  // namespace kovra
