/*
 * Checks the calculations behind the result plots without drawing anything: collecting values from
 * samples, sorting them into bins, finding what a click hits, and merging search bounds. Points
 * carry positions in the sample and analysis vectors, so a hit can be traced back to its record.
 * Analyses that lack a needed value are left out of the points but counted as missing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "config/cp1251.h"
#include "pages/results/plot_logic.h"
#include "support/test_env.h"

namespace kovra {
namespace {

PlotValues Values(std::initializer_list<double> xs) {
  PlotValues v;
  int i = 0;
  for (double x : xs) v.points.push_back({x, 0, i++, 0});
  return v;
}

TEST(PlotLogic, HistogramBinsByTheRiceRule) {
  struct Case {
    PlotValues values;
    size_t bins;
    double lo, width;
    std::vector<int> counts;  // empty: not checked
  } cases[] = {
      {Values({}), 0, 0, 1, {}},
      {Values({5}), 1, 4.5, 1, {1}},           // one value: one bin around it
      {Values({2, 2, 2}), 1, 1.5, 1, {3}},     // equal values likewise
      {Values({0, 1, 2, 3, 4, 5, 6, 7}), 4, 0, 1.75, {2, 2, 2, 2}},  // 2·8^(1/3) = 4; the largest in the last bin
      {Values({-1e-300, 1e-300}), 3, -1e-300, 2e-300 / 3, {1, 0, 1}},
  };
  // The bin count is 2·n^(1/3) rounded up: two values give 2.52, so 3 bins. The width is the range
  // divided by that count, 7 / 4 = 1.75 for the eight values. With no range to divide, a single
  // bin of width 1 is centred on the value.
  for (const Case& c : cases) {
    const Histogram h = MakeHistogram(c.values);
    EXPECT_EQ(h.counts.size(), c.bins);
    if (c.bins == 0) continue;
    EXPECT_DOUBLE_EQ(h.lo, c.lo);
    EXPECT_DOUBLE_EQ(h.width, c.width);
    if (!c.counts.empty()) {
      EXPECT_EQ(h.counts, c.counts);
    }
    // The sum shows that no value is lost or counted twice, even the largest, which lies on the
    // upper edge of the last bin.
    int total = 0;
    for (int n : h.counts) total += n;
    EXPECT_EQ(total, static_cast<int>(c.values.points.size()));
  }
  // 60,000 values: a hundred bins at most.
  PlotValues many;
  for (int i = 0; i < 60000; ++i) many.points.push_back({std::sin(i) * 1000, 0, i, 0});
  // 2·60000^(1/3) is about 78.3, so 79 bins. The next loop adds to the same points: 260,000 of
  // them would need 128 bins, and the limit of 100 applies.
  EXPECT_EQ(MakeHistogram(many).counts.size(), 79u);
  for (int i = 0; i < 200000; ++i) many.points.push_back({i * 1.0, 0, i, 0});
  EXPECT_EQ(MakeHistogram(many).counts.size(), 100u);
}

TEST(PlotLogic, AClickFindsTheBarsAndPointsItHits) {
  const PlotValues v = Values({0, 1, 2, 3, 4, 5, 6, 7});
  const Histogram h = MakeHistogram(v);  // bins of 1.75 from 0
  struct Bin {
    double x;
    int bin;
  } bins[] = {{-0.1, -1}, {0, 0}, {1.74, 0}, {1.75, 1}, {6.9, 3}, {7, 3}, {7.1, -1}};
  // A bin includes its lower edge but not its upper one, so 1.75 falls in bin 1. The last bin also
  // takes its upper edge, 7; outside the range the answer is -1.
  for (const Bin& b : bins) EXPECT_EQ(BinOf(h, b.x), b.bin) << b.x;
  EXPECT_EQ(BinMembers(h, v, 1), (std::vector<int>{2, 3}));
  EXPECT_TRUE(BinMembers(h, v, -1).empty());

  PlotValues points;
  points.points = {{0, 0, 0, 0}, {1, 1, 1, 0}, {1.05, 1.02, 2, 0}, {1, 3, 3, 0}};
  EXPECT_EQ(PointsNear(points, 1.04, 1.0, 0.1, 0.1), (std::vector<int>{2, 1}));  // nearest first
  // Distances are measured in units of each axis's radius. Points 1 and 3 are both 1 / 1.5 = 0.67
  // away and keep their index order; point 2 is 0.82 away, though it would be the nearest without
  // scaling.
  EXPECT_EQ(PointsNear(points, 1, 2, 0.1, 1.5), (std::vector<int>{1, 3, 2}));     // radii per axis
  EXPECT_TRUE(PointsNear(points, 5, 5, 0.1, 0.1).empty());
}

class PlotData : public ::testing::Test {
 protected:
  void SetUp() override {
    test::SetCodeList(cfg, AnalysisTypeShort, {"ПЦР-РВ", "Химеры"});
    cfg.results[0].count = 2;
    cfg.results[0].names[0] = "GAPDH", cfg.results[0].names[1] = "ABL1";
    auto analysis = [](uint64_t id, int32_t type, double r0, double r1) {
      AnalysisRecord a;
      a.ID = id, a.TYPE = type, a.RES[0] = r0, a.RES[1] = r1;
      return a;
    };
    SampleRecord s1, s2;
    s1.ID = 101, s1.analyses = {analysis(1, 0, 1.5, 2.5), analysis(2, 1, 9, 9), analysis(3, 0, NO_VALUE, 4)};
    s2.ID = 102, s2.analyses = {analysis(4, 0, 0.25, -2e30), analysis(5, 3, 1, NO_VALUE)};
    samples = {s1, s2};
  }
  Configuration cfg;
  std::vector<SampleRecord> samples;
};

TEST_F(PlotData, ValuesOfOneTypeMissingOnesCounted) {
  std::vector<std::string> labels;
  for (const ResultChoice& c : ResultChoices(LastValuedResults(samples), cfg)) labels.push_back(Cp1251ToUtf8(c.label));
  // Types without configured names get P1, P2 up to their last result that has a value; type 3,
  // beyond the code list, is labelled by its number.
  EXPECT_EQ(labels, (std::vector<std::string>{"ПЦР-РВ: GAPDH", "ПЦР-РВ: ABL1", "Химеры: P1", "Химеры: P2", "Тип 3: P1"}));

  const PlotValues h = HistogramValues(samples, 0, 0);
  ASSERT_EQ(h.points.size(), 2u);
  EXPECT_EQ(h.missing, 1);
  EXPECT_EQ(h.points[1].x, 0.25);
  EXPECT_EQ(h.points[1].sample, 1);
  // These are positions, not IDs: sample 1 is the one with ID 102, and its analysis 0 has ID 4.
  EXPECT_EQ(h.points[1].analysis, 0);
  EXPECT_EQ(Cp1251ToUtf8(PlotTitle(Cp("ПЦР-РВ: GAPDH"), h, false)), "ПЦР-РВ: GAPDH: 2 значения; без значения: 1");

  const PlotValues s = ScatterValues(samples, 0, 0, 1);  // a point needs both values
  ASSERT_EQ(s.points.size(), 1u);
  // Analysis 3 lacks the first result, and the -2e30 in analysis 4 counts as no value for the
  // second.
  EXPECT_EQ(s.missing, 2);
  EXPECT_EQ(s.points[0].y, 2.5);
  EXPECT_EQ(Cp1251ToUtf8(MemberText(samples, s.points[0], true)), "образец 101, анализ 1: 1.5; 2.5");
  EXPECT_EQ(Cp1251ToUtf8(PlotTitle("x", s, true)), "x: 1 точка; без значения: 2");
}

TEST(PlotLogic, NarrowingKeepsEarlierBoundsWhereItSetsNone) {
  SearchBounds before;
  before.lo[0] = 1, before.hi[0] = 5, before.lo[3] = 2;
  AnalysisCriteria c;
  c.RESMax[0] = 4, c.RESMin[7] = -1;
  const SearchBounds after = NarrowedBounds(before, c);
  EXPECT_EQ(after.lo[0], 1);
  EXPECT_EQ(after.hi[0], 4);
  EXPECT_EQ(after.lo[3], 2);
  EXPECT_EQ(after.lo[7], -1);
  // NO_VALUE stands for a missing bound: result 7 gains a lower limit and stays open above.
  EXPECT_EQ(after.hi[7], NO_VALUE);
}

}  // namespace
}  // namespace kovra
