// The large reads against raw fetches of the same statement.
#include "bench.h"

namespace kovra::bench {

// Results 0 to 19 get only a lower bound and 20 to 39 only an upper one: result 3 must reach 0.5,
// result 23 must not exceed 999. AnalysisSearchPage types these same bounds into its fields.
SampleFilter BoundsFilter() {
  SampleFilter f;
  f.useAnalysis = f.useRES = 1;
  // Loose bounds on 40 results: most analyses pass, every clause is evaluated.
  for (size_t i = 0; i < 20; ++i) f.RESMin[i] = 0.5, f.RESMax[i + 20] = 999.0;
  return f;
}

// The lambdas capture by value because RunAndReport and PeakMode call them after this function has
// returned.
std::vector<Measurement> ReadMeasurements() {
  PatientFilter pf;
  InitPatientFilter(pf);
  SampleFilter none, bounds = BoundsFilter();
  Escape plain = EscapePlain;  // the statements hold no texts that need the connection
  const std::string combined = SelectCombinedSql(pf, none, plain), samples = SelectSamplesSql(bounds, plain);
  const std::string orderedCombined = ServerOrdered(combined, kCombinedOrder);
  const std::string orderedSamples = ServerOrdered(samples, kSamplesOrder);
  // The flag after the two functions makes RunAndReport fix the iterations, 50 for the name
  // SelectPatients and 3 otherwise, and measure peak memory in fresh processes.
  std::vector<Measurement> m = {
      {"SelectCombined", [=](MYSQL* c) { RawFetch(c, orderedCombined); },
       [=](MYSQL* c) {
         std::vector<SampleRecord> s;
         std::vector<PatientRecord> p;
         int sc = 0, pc = 0;
         // No rows counts as a failure too, since a ratio over an empty result would say nothing.
         if (SelectCombined(c, pf, none, s, sc, p, pc) != 0 || sc == 0) CheckFailed(__LINE__);
         SelectCombined(c, pf, none, s, sc, p, pc);
       },
       true, [=](MYSQL* c) { RawBinaryFetch(c, orderedCombined); }},
      {"SelectSamplesBounds", [=](MYSQL* c) { RawFetch(c, orderedSamples); },
       [=](MYSQL* c) {
         std::vector<SampleRecord> s;
         int n = 0;
         if (SelectSamples(bounds, c, s, n) != 0 || n == 0) CheckFailed(__LINE__);
         SelectSamples(bounds, c, s, n);
       },
       true, [=](MYSQL* c) { RawBinaryFetch(c, orderedSamples); }},
      {"SelectPatients", [=](MYSQL* c) { RawFetch(c, SelectPatientsSql(pf, plain)); },
       [=](MYSQL* c) {
         std::vector<PatientRecord> p;
         int n = 0;
         if (SelectPatients(pf, c, p, n) != 0 || n == 0) CheckFailed(__LINE__);
         SelectPatients(pf, c, p, n);
       },
       true, [=](MYSQL* c) { RawBinaryFetch(c, SelectPatientsSql(pf, plain)); }},
  };
  // Set by position, so reordering the list above would pair a measurement with another's
  // statement. SelectPatients has no such baseline, and RunAndReport skips empty functions.
  m[0].rawBinaryUnordered = [=](MYSQL* c) { RawBinaryFetch(c, combined); };
  m[1].rawBinaryUnordered = [=](MYSQL* c) { RawBinaryFetch(c, samples); };
  return m;
}

}  // namespace kovra::bench
