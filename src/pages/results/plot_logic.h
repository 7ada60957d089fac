#pragma once
// What the "График" window plots from a results window's analyses: the
// results it offers, the values of one result (a histogram) or of two
// results of the same analyses (a scatter plot), its bins, what a click
// finds, and the bounds of the search that found the samples.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "db/filters.h"
#include "db/records.h"

namespace kovra {

// The result bounds of the analysis searches that produced a window; a
// missing bound is NO_VALUE.
struct SearchBounds {
  SearchBounds() { lo.fill(NO_VALUE), hi.fill(NO_VALUE); }
  std::array<double, kResultCount> lo, hi;
};
// A window narrowed by an analysis search: its bounds where it set one, the
// earlier window's elsewhere (the kept samples meet both).
SearchBounds NarrowedBounds(const SearchBounds& before, const AnalysisCriteria& criteria);

// One result of one analysis type, as the window offers it: "ПЦР-РВ: GAPDH".
struct ResultChoice {
  int32_t type = 0;
  int index = 0;
  std::string label;  // cp1251
};
// Every analysis type the samples hold, by type, with the last of its
// results that holds a value in any of them (-1: none). A results window
// finds it once, as it opens, for all its plots: the walk visits every
// analysis, each kilobytes from the next.
struct ValuedResults {
  int32_t type = 0;
  int last = -1;
};
std::vector<ValuedResults> LastValuedResults(const std::vector<SampleRecord>& samples);
// The results a plot offers, by type; a type's results are its named ones
// and every further one that holds a value.
std::vector<ResultChoice> ResultChoices(const std::vector<ValuedResults>& valued, const Configuration& cfg);

// A plotted value and where it comes from.
struct PlotPoint {
  double x = 0, y = 0;
  int sample = 0;    // index into the window's samples
  int analysis = 0;  // index into that sample's analyses
};
struct PlotValues {
  std::vector<PlotPoint> points;
  int missing = 0;  // analyses of the type without a value (either value, for a scatter plot)
};
// Result `index` of every analysis of `type` (y unused).
PlotValues HistogramValues(const std::vector<SampleRecord>& samples, int32_t type, int index);
// Results xIndex and yIndex of the same analyses of `type`.
PlotValues ScatterValues(const std::vector<SampleRecord>& samples, int32_t type, int xIndex, int yIndex);

// Bins of equal width from the smallest value to the largest: 2·n^(1/3) of
// them (the Rice rule), 1 … 100; the largest value lies in the last bin.
// Equal values get one bin of width 1 around them.
struct Histogram {
  double lo = 0, width = 1;
  std::vector<int> counts;
  double Center(int bin) const { return lo + width * (bin + 0.5); }
};
Histogram MakeHistogram(const PlotValues& values);
// The bin of a value; -1 outside the bins.
int BinOf(const Histogram& h, double x);
// The points in a bin, in the window's order.
std::vector<int> BinMembers(const Histogram& h, const PlotValues& values, int bin);
// The points within an ellipse of radii rx, ry around (x, y), nearest first.
std::vector<int> PointsNear(const PlotValues& values, double x, double y, double rx, double ry);

// The plot's title: the result, how many values it shows and how many
// analyses had none (left out). cp1251.
std::string PlotTitle(const std::string& label, const PlotValues& values, bool scatter);
// A line of the list of a bar's or a point's samples (cp1251):
// "образец 101, анализ 1001: 1.5" (and "; 2.5" for the second result).
std::string MemberText(const std::vector<SampleRecord>& samples, const PlotPoint& p, bool scatter);

}  // namespace kovra
