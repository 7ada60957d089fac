/*
 * Prepares the numbers and texts behind a histogram or a scatter plot of analysis results. One
 * pass over the samples finds which results hold values, and the choices offered are built from
 * that. Collecting a choice yields points that remember their sample and analysis by index, so a
 * bar or a clicked spot can be traced back to records. Those indexes hold only for the same,
 * unchanged list of samples. Binning and bin lookup share one function, which keeps bar heights
 * and bar members in agreement.
 */
#include "pages/results/plot_logic.h"

#include <algorithm>
#include <cmath>

#include "config/cp1251.h"
#include "config/numbers.h"
#include "pages/results/table_export.h"
#include "pages/shared/plural_text.h"

namespace kovra {
namespace {

// The cube-root rule passes this only above 125000 values.
constexpr int kMaxBins = 100;

// Visits in window order, samples first and then their analyses, which is the order the collected
// points keep.
template <class Visit>
void EachAnalysisOf(const std::vector<SampleRecord>& samples, int32_t type, Visit visit) {
  for (size_t s = 0; s < samples.size(); ++s)
    for (size_t a = 0; a < samples[s].analyses.size(); ++a)
      if (samples[s].analyses[a].TYPE == type) visit(static_cast<int>(s), static_cast<int>(a), samples[s].analyses[a]);
}

// An index outside the results reads as NO_VALUE instead of past the array.
double ResultOf(const AnalysisRecord& a, int index) {
  return index >= 0 && index < kResultCount ? a.RES[static_cast<size_t>(index)] : NO_VALUE;
}

// Room for every analysis: tens of thousands of points without growing,
// counted without a walk over the analyses themselves (each its own
// kilobytes apart).
PlotValues WithRoom(const std::vector<SampleRecord>& samples) {
  size_t analyses = 0;
  for (const SampleRecord& s : samples) analyses += s.analyses.size();
  PlotValues out;
  out.points.reserve(analyses);
  return out;
}

}  // namespace

// Each side is taken over separately: bounds of 10 to 50 narrowed by a minimum of 20 alone become
// 20 to 50.
SearchBounds NarrowedBounds(const SearchBounds& before, const AnalysisCriteria& c) {
  SearchBounds out = before;
  for (size_t i = 0; i < kResultCount; ++i) {
    if (c.RESMin[i] != NO_VALUE) out.lo[i] = c.RESMin[i];
    if (c.RESMax[i] != NO_VALUE) out.hi[i] = c.RESMax[i];
  }
  return out;
}

std::vector<ValuedResults> LastValuedResults(const std::vector<SampleRecord>& samples) {
  // A handful of types among tens of thousands of analyses: a short list.
  std::vector<ValuedResults> out;
  for (const SampleRecord& s : samples)
    for (const AnalysisRecord& a : s.analyses) {
      auto type = std::find_if(out.begin(), out.end(), [&](const ValuedResults& t) { return t.type == a.TYPE; });
      // insert may move the list's storage, so the iterator it returns replaces the old one. The
      // -1 makes the loop below examine every result of the type's first analysis.
      if (type == out.end()) type = out.insert(type, {a.TYPE, -1});
      // Searches from the end and stops at the last index already known: once that is 3, further
      // analyses are read only above 3.
      for (int i = kResultCount - 1; i > type->last; --i)
        if (HasExportValue(a.RES[static_cast<size_t>(i)])) {
          type->last = i;
          break;
        }
    }
  // Types were listed as they were met; sorting makes the order independent of the samples' order.
  std::ranges::sort(out, {}, &ValuedResults::type);
  return out;
}

std::vector<ResultChoice> ResultChoices(const std::vector<ValuedResults>& valued, const Configuration& cfg) {
  std::vector<ResultChoice> out;
  for (const auto& [type, last] : valued) {
    std::string typeName = cfg.ShortName(AnalysisTypeShort, AnalysisTypeShort, type);
    if (typeName.empty()) typeName = Cp("Тип ") + std::to_string(type);
    const int columns = ResultColumns(cfg, type, last);
    for (int i = 0; i < columns; ++i) {
      std::string name = cfg.ResultName(type, i);
      // An unnamed result is numbered from 1, so index 2 reads "P3".
      if (name.empty()) name = "P" + std::to_string(i + 1);
      out.push_back({type, i, typeName + ": " + name});
    }
  }
  return out;
}

PlotValues HistogramValues(const std::vector<SampleRecord>& samples, int32_t type, int index) {
  PlotValues out = WithRoom(samples);
  EachAnalysisOf(samples, type, [&](int s, int a, const AnalysisRecord& r) {
    const double v = ResultOf(r, index);
    if (HasExportValue(v)) out.points.push_back({v, 0, s, a});
    else ++out.missing;
  });
  return out;
}

PlotValues ScatterValues(const std::vector<SampleRecord>& samples, int32_t type, int xIndex, int yIndex) {
  PlotValues out = WithRoom(samples);
  EachAnalysisOf(samples, type, [&](int s, int a, const AnalysisRecord& r) {
    // Both values must exist for a point; an analysis lacking both still counts as missing once.
    const double x = ResultOf(r, xIndex), y = ResultOf(r, yIndex);
    if (HasExportValue(x) && HasExportValue(y)) out.points.push_back({x, y, s, a});
    else ++out.missing;
  });
  return out;
}

Histogram MakeHistogram(const PlotValues& values) {
  Histogram h;
  if (values.points.empty()) return h;
  double lo = values.points[0].x, hi = lo;
  for (const PlotPoint& p : values.points) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
  const double n = static_cast<double>(values.points.size());
  // Ten values from 0 to 10 give 2 × 2.15, rounded up to 5 bins, each 2 wide.
  int bins = static_cast<int>(std::ceil(2 * std::cbrt(n)));
  bins = std::clamp(bins, 1, kMaxBins);
  // Equal values, or a range a double cannot split: one bin around them.
  const double width = (hi - lo) / bins;
  // The negated test also catches NaN, and the last one a width so small beside lo that adding it
  // changes nothing. Three values of 5 give one bin from 4.5 to 5.5 with a count of 3.
  if (!(width > 0) || !std::isfinite(width) || lo + width == lo) {
    h.lo = lo - 0.5, h.width = 1;
    h.counts.assign(1, static_cast<int>(values.points.size()));
    return h;
  }
  h.lo = lo, h.width = width;
  h.counts.assign(static_cast<size_t>(bins), 0);
  // BinOf reads lo, width and the number of counts, so all three must be set before this loop.
  for (const PlotPoint& p : values.points) ++h.counts[static_cast<size_t>(BinOf(h, p.x))];
  return h;
}

int BinOf(const Histogram& h, double x) {
  // The negated comparison sends NaN to -1 along with values below the first bin.
  if (h.counts.empty() || !(x >= h.lo)) return -1;
  const int last = static_cast<int>(h.counts.size()) - 1;
  const double hi = h.lo + h.width * static_cast<double>(h.counts.size());
  if (x > hi) {
    // The largest value itself may lie a rounding above the last edge.
    return x - hi <= h.width * 1e-9 ? last : -1;
  }
  // A value on an inner edge belongs to the bin above it. With 5 bins of width 2 from 0, 4 falls
  // in bin 2, while 10 computes as 5 and is held to bin 4.
  return std::min(last, static_cast<int>((x - h.lo) / h.width));
}

std::vector<int> BinMembers(const Histogram& h, const PlotValues& values, int bin) {
  std::vector<int> out;
  // BinOf answers -1 for values outside the bins, so without this a bin of -1 would collect them.
  if (bin < 0) return out;
  for (size_t i = 0; i < values.points.size(); ++i)
    if (BinOf(h, values.points[i].x) == bin) out.push_back(static_cast<int>(i));
  return out;
}

std::vector<int> PointsNear(const PlotValues& values, double x, double y, double rx, double ry) {
  std::vector<std::pair<double, int>> near;
  // Rejects zero, negative and NaN radii before they are used as divisors.
  if (!(rx > 0) || !(ry > 0)) return {};
  for (size_t i = 0; i < values.points.size(); ++i) {
    // Dividing by the radii turns the ellipse into a unit circle, so x and y may have different
    // scales. With radii 2 and 1, offsets of 1 and 0.5 give 0.25 + 0.25 = 0.5, inside; exactly 1
    // still counts.
    const double dx = (values.points[i].x - x) / rx, dy = (values.points[i].y - y) / ry;
    const double d = dx * dx + dy * dy;
    if (d <= 1) near.emplace_back(d, static_cast<int>(i));
  }
  // Stable, so equally distant points keep the window's order.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int> out;
  for (const auto& n : near) out.push_back(n.second);
  return out;
}

std::string PlotTitle(const std::string& label, const PlotValues& values, bool scatter) {
  const int n = static_cast<int>(values.points.size());
  const std::string shown = scatter ? PluralText(n, Cp("точка"), Cp("точки"), Cp("точек"))
                                    : PluralText(n, Cp("значение"), Cp("значения"), Cp("значений"));
  return label + ": " + shown + Cp("; без значения: ") + std::to_string(values.missing);
}

std::string MemberText(const std::vector<SampleRecord>& samples, const PlotPoint& p, bool scatter) {
  // The point must come from these same samples; its indexes are used unchecked.
  const SampleRecord& s = samples[static_cast<size_t>(p.sample)];
  const AnalysisRecord& a = s.analyses[static_cast<size_t>(p.analysis)];
  std::string text = Cp("образец ") + std::to_string(s.ID) + Cp(", анализ ") + std::to_string(a.ID) + ": " + FormatG(p.x);
  if (scatter) text += "; " + FormatG(p.y);
  return text;
}

}  // namespace kovra
