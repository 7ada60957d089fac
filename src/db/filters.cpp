/*
 * Resets the patient and sample filters, builds the filter for a single sample and copies out the
 * analysis group.
 */
#include "db/filters.h"

namespace kovra {

void InitPatientFilter(PatientFilter& f) { f = PatientFilter{}; }

void ReleasePatientFilter(PatientFilter& f) {
  // The assignment puts "*" back into the masks, so they are emptied after it.
  f = PatientFilter{};
  f.LNAMEMask.clear(), f.FNAMEMask.clear(), f.MNAMEMask.clear();
  f.DIAG_DESCRMask.clear(), f.COMMENTMask.clear();
}

void ClearSampleFilter(SampleFilter& f) { f = SampleFilter{}; }

SampleFilter SampleIdFilter(uint64_t id) {
  SampleFilter f;
  ClearSampleFilter(f);
  f.LOCDESCRMask = f.DESCRMask = "*";
  f.useID = 1;
  f.ID = id;
  return f;
}

void ReleaseSampleFilter(SampleFilter& f) { f = SampleFilter{}; }

// useAnalysis is not carried over, so the caller has to check that gate itself. A cleared filter's
// bounds arrive as -2e30 and 2e30, which IsNoValue accepts.
AnalysisCriteria AnalysisCriteriaOf(const SampleFilter& f) {
  AnalysisCriteria c;
  c.useATYPE = f.useATYPE;
  c.ATYPE = f.ATYPE;
  c.useADATE = f.useADATE;
  c.ADATEFrom = f.ADATEFrom;
  c.ADATETo = f.ADATETo;
  c.useADESCR = f.useADESCR;
  c.ADESCRMask = f.ADESCRMask;
  c.useEXTRADESCR = f.useEXTRADESCR;
  c.EXTRADESCRMask = f.EXTRADESCRMask;
  c.useRES = f.useRES;
  c.RESMin = f.RESMin;
  c.RESMax = f.RESMax;
  return c;
}

}  // namespace kovra
