// "График" of a results window: a histogram of a result with the bounds of
// the analysis search that found the samples, a scatter plot of two results,
// clicks that open a sample's card, PNG and SVG files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/samples.h"
#include "pages/search/WCDMain2_AnalysisSearch.h"
#include "pages/results/WCDPlot.h"
#include "pages/results/WCDSample.h"
#include "pages/results/WCDSamplesShow.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

class PlotWindow : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Configuration cfg = ReadConfiguration(data.path());
    test::SetCodeList(cfg, AnalysisType, {"Экспрессия генов"});
    test::SetCodeList(cfg, AnalysisTypeShort, {"ПЦР-РВ"});
    cfg.results[0].count = 3;
    cfg.results[0].names[0] = "GAPDH", cfg.results[0].names[1] = "ABL1", cfg.results[0].names[2] = "WT1";
    SetAppConfig(cfg);
    test::LogInAsAdministrator();
    // Twenty samples; result 1 runs 0 … 19, result 2 is twice it, and every
    // fifth analysis has no result 1.
    for (int k = 0; k < 20; ++k) {
      SampleRecord s;
      s.PATID = 0;
      AnalysisRecord a;
      a.TYPE = 0;
      a.RES[0] = 1;
      if (k % 5 != 4) a.RES[1] = k, a.RES[2] = 2.0 * k;
      s.analyses.push_back(a);
      ASSERT_EQ(InsertSample(s, Login().connection.get(), 1), 0);
      samples.push_back(s);
    }
  }
  void TearDown() override {
    delete page;
    UiTest::TearDown();
  }
  // ">>>" of the analysis search with result 2 ("ABL1") between 3 and 12.
  WCDSamplesShow* Search() {
    page = new WCDMain2_AnalysisSearch(nullptr);
    test::Choose(*page, analysis_search_ids::kType, 1);  // type 0
    test::Type(*page, analysis_search_ids::kLower + 1, "3");  // the second row: result 2
    test::Type(*page, analysis_search_ids::kUpper + 1, "12");
    test::Press(*page, analysis_search_ids::kSearch);
    const auto windows = page->findChildren<WCDSamplesShow*>();
    EXPECT_EQ(windows.size(), 1);
    if (windows.isEmpty()) return nullptr;
    windows[0]->resize(900, 500);
    return windows[0];
  }
  WCDPlot* OpenPlot(WCDSamplesShow* w) {
    test::Press(w->ui, results_ids::kPlot);
    const auto plots = w->findChildren<WCDPlot*>();
    EXPECT_EQ(plots.size(), 1);
    WCDPlot* plot = plots.isEmpty() ? nullptr : plots[0];
    if (plot) {
      plot->resize(1000, 600);
      QApplication::processEvents();
    }
    return plot;
  }
  QPoint PixelOf(WCDPlot* p, double x, double y) { return p->PixelOf(x, y); }
  std::vector<SampleRecord> samples;
  QWidget owner;  // a main window, for a page that needs one
  WCDMain2_AnalysisSearch* page = nullptr;
  test::ScratchDir out;
};

TEST_F(PlotWindow, HistogramWithTheSearchBoundsAndItsBarsOpenCards) {
  WCDSamplesShow* w = Search();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->searchBounds().lo[1], 3);
  EXPECT_EQ(w->searchBounds().hi[1], 12);
  WCDPlot* plot = OpenPlot(w);
  ASSERT_NE(plot, nullptr);
  // ABL1 of the kept samples: 3, 5, 6, 7, 8, 10, 11, 12 (9 has none: not found).
  test::Choose(*plot, WCDPlot::kX, 1);
  EXPECT_EQ(Cp1251ToUtf8(plot->title()), "ПЦР-РВ: ABL1: 8 значений; без значения: 0");
  ASSERT_EQ(plot->plot()->itemCount(), 2);  // the two bounds
  std::vector<double> at;
  for (int i = 0; i < 2; ++i) at.push_back(plot->plot()->item(i)->positions()[0]->coords().x());
  EXPECT_EQ(at, (std::vector<double>{3, 12}));

  const Histogram& h = plot->histogram();
  ASSERT_EQ(h.counts.size(), 4u);  // 2·8^(1/3)
  // The first bar holds 3 and 5: a click on it lists both and opens the first.
  QTest::mouseClick(plot->plot(), Qt::LeftButton, {}, PixelOf(plot, h.Center(0), 1));
  ASSERT_EQ(plot->members().size(), 2u);
  auto* list = plot->ui.Get<QListWidget>(WCDPlot::kMembers);
  ASSERT_EQ(list->count(), 2);
  const PlotPoint& first = plot->values().points[static_cast<size_t>(plot->members()[0])];
  EXPECT_EQ(Cp1251ToUtf8(plot->ui.ItemText(WCDPlot::kMembers, 0)),
            "образец " + std::to_string(w->samples()[static_cast<size_t>(first.sample)].ID) + ", анализ " +
                std::to_string(w->samples()[static_cast<size_t>(first.sample)].analyses[0].ID) + ": 3");
  EXPECT_EQ(w->cards()[0]->sampleIndex(), first.sample);
  // The second entry chosen: its card.
  list->setCurrentRow(1);
  const PlotPoint& second = plot->values().points[static_cast<size_t>(plot->members()[1])];
  EXPECT_EQ(w->cards()[0]->sampleIndex(), second.sample);
  EXPECT_EQ(plot->ui.Caption(WCDPlot::kMembersLabel), "Образцы: 2");
  // Far above the bars: nothing.
  QTest::mouseClick(plot->plot(), Qt::LeftButton, {}, PixelOf(plot, h.Center(0), 3.2));
  EXPECT_TRUE(plot->members().empty());

  // GAPDH, the same for all: one bar.
  test::Choose(*plot, WCDPlot::kX, 0);
  EXPECT_EQ(plot->histogram().counts, std::vector<int>{8});
}

TEST_F(PlotWindow, ScatterOfTwoResultsOfTheSameAnalyses) {
  // Every sample: a window as "Поиск образцов" would open it, no bounds.
  ResultsLinks links;
  FontRecord font;
  links.commonFont = &font;
  WCDSamplesShow w(nullptr, samples, links);
  w.resize(900, 500);
  WCDPlot* plot = OpenPlot(&w);
  ASSERT_NE(plot, nullptr);
  test::Click(plot->ui.Get<QRadioButton>(WCDPlot::kScatter));
  test::Choose(*plot, WCDPlot::kX, 1);  // ABL1
  test::Choose(*plot, WCDPlot::kY, 2);  // against WT1
  ASSERT_TRUE(plot->scatter());
  EXPECT_EQ(Cp1251ToUtf8(plot->title()), "ПЦР-РВ: ABL1 / ПЦР-РВ: WT1: 16 точек; без значения: 4");
  EXPECT_EQ(plot->plot()->itemCount(), 0);  // no search bounds
  QTest::mouseClick(plot->plot(), Qt::LeftButton, {}, PixelOf(plot, 7, 14));
  ASSERT_EQ(plot->members().size(), 1u);
  EXPECT_EQ(w.cards()[0]->sampleIndex(), 7);
  EXPECT_EQ(Cp1251ToUtf8(plot->ui.ItemText(WCDPlot::kMembers, 0)).rfind("образец ", 0), 0u);

  // Saved as PNG and as SVG, through the file dialog.
  seams::AnswerFile(QString::fromStdString(out.file("plot")));
  test::Press(plot->ui, WCDPlot::kSavePng);
  QImage png(QString::fromStdString(out.file("plot.png")));
  EXPECT_EQ(png.size(), plot->plot()->size());
  seams::AnswerFile(QString::fromStdString(out.file("plot.svg")));
  test::Press(plot->ui, WCDPlot::kSaveSvg);
  const std::string svg = test::ReadFileBytes(out.file("plot.svg"));
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("WT1"), std::string::npos);
  EXPECT_TRUE(MessageTexts().empty());
  seams::AnswerFile(QString::fromStdString(out.file("no/such/folder/plot.svg")));
  test::Press(plot->ui, WCDPlot::kSaveSvg);
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Не удается открыть файл"});
}

// The user clicks the bars' samples in the list one after the other: each
// click shows the clicked sample at once, and the plot stays the active
// window (the results window behind it does not come forward).
TEST_F(PlotWindow, ListClicksShowTheClickedSampleAndKeepThePlotInFront) {
  owner.resize(400, 300);
  owner.show();
  page = new WCDMain2_AnalysisSearch(&owner);
  test::Choose(*page, analysis_search_ids::kType, 1);
  test::Press(*page, analysis_search_ids::kSearch);
  const auto windows = page->findChildren<WCDSamplesShow*>();
  ASSERT_EQ(windows.size(), 1);
  WCDSamplesShow* w = windows[0];
  WCDPlot* plot = OpenPlot(w);
  ASSERT_NE(plot, nullptr);
  // A results window stays above the main window, a plot above its results
  // window; neither blocks its owner.
  ASSERT_TRUE(w->windowHandle() && plot->windowHandle());
  EXPECT_EQ(w->windowHandle()->transientParent(), owner.windowHandle());
  EXPECT_EQ(plot->windowHandle()->transientParent(), w->windowHandle());
  // A transient that X11 window managers keep above its owner is of a
  // dialog's type; a plain window's transient parent is not passed on.
  EXPECT_EQ(w->windowHandle()->type(), Qt::Dialog);
  EXPECT_EQ(plot->windowHandle()->type(), Qt::Dialog);
  EXPECT_FALSE(w->isModal());
  EXPECT_FALSE(plot->isModal());

  test::Choose(*plot, WCDPlot::kX, 0);  // GAPDH: every sample in one bar
  ASSERT_EQ(plot->histogram().counts.size(), 1u);
  QTest::mouseClick(plot->plot(), Qt::LeftButton, {}, PixelOf(plot, plot->histogram().Center(0), 1));
  ASSERT_GE(plot->members().size(), 4u);
  plot->activateWindow();
  QApplication::processEvents();
  auto* list = plot->ui.Get<QListWidget>(WCDPlot::kMembers);
  for (int row : {2, 0, 3, 1}) {
    test::ClickRow(list, row);
    QApplication::processEvents();
    const PlotPoint& p = plot->values().points[static_cast<size_t>(plot->members()[static_cast<size_t>(row)])];
    EXPECT_EQ(w->cards()[0]->sampleIndex(), p.sample) << "row " << row;
    EXPECT_EQ(QApplication::activeWindow(), plot) << "row " << row;
  }
  // The arrow keys walk the list the same way.
  QTest::keyClick(list, Qt::Key_Down);
  const PlotPoint& next = plot->values().points[static_cast<size_t>(plot->members()[2])];
  EXPECT_EQ(w->cards()[0]->sampleIndex(), next.sample);
}

// The histogram's count axis has whole numbers at its ticks, however high
// the bars and however the axis is stretched.
TEST_F(PlotWindow, HistogramCountsTickAtWholeNumbers) {
  ResultsLinks links;
  FontRecord font;
  links.commonFont = &font;
  WCDSamplesShow w(nullptr, samples, links);
  WCDPlot* plot = OpenPlot(&w);
  ASSERT_NE(plot, nullptr);
  auto ticksAreWhole = [&](const char* what) {
    plot->plot()->replot(QCustomPlot::rpImmediateRefresh);
    const QVector<double> ticks = plot->plot()->yAxis->tickVector();
    ASSERT_FALSE(ticks.isEmpty()) << what;
    for (double t : ticks) EXPECT_EQ(t, std::round(t)) << what << ": a tick at " << t;
  };
  for (int x : {0, 1, 2}) {  // 20 in one bar; 16 over several bars
    test::Choose(*plot, WCDPlot::kX, x);
    ticksAreWhole(plot->ui.ItemText(WCDPlot::kX, x).c_str());
  }
  for (double top : {1.08, 3.24, 5.4, 13.5, 14.04, 27.0, 130.0}) {
    plot->plot()->yAxis->setRange(0, top);
    ticksAreWhole(std::to_string(top).c_str());
  }
  // The scatter's value axis keeps fractional ticks where they fit.
  test::Click(plot->ui.Get<QRadioButton>(WCDPlot::kScatter));
  plot->plot()->yAxis->setRange(0, 1);
  plot->plot()->replot(QCustomPlot::rpImmediateRefresh);
  const QVector<double> ticks = plot->plot()->yAxis->tickVector();
  EXPECT_TRUE(std::any_of(ticks.begin(), ticks.end(), [](double t) { return t != std::round(t); }));
}

}  // namespace
}  // namespace kovra
