#pragma once
// "График": a results window's analyses plotted, a histogram of one result
// with the bounds of the search that found them, or one result against
// another of the same analyses. A click on a bar or a point lists the
// samples it holds and shows the first in the window's first card; the plot
// is saved as PNG or SVG. Owned by its results window.
#include <vector>

#include <QSharedPointer>

#include "frame/Windows.h"
#include "pages/results/plot_logic.h"

class QCustomPlot;
class QCPTextElement;
class QCPAxisTicker;

namespace kovra {

class WCDSamplesShow;

class WCDPlot : public ModelessWindow {
  Q_OBJECT
 public:
  enum : int {
    kExit = 1, kHistogram = 1001, kScatter = 1002, kX = 1003, kYLabel = 1004, kY = 1005, kPlot = 1006,
    kMembersLabel = 1007, kMembers = 1008, kSavePng = 1009, kSaveSvg = 1010,
  };

  explicit WCDPlot(WCDSamplesShow* window);

  QCustomPlot* plot() const { return plot_; }
  bool scatter() const;
  const PlotValues& values() const { return values_; }
  const Histogram& histogram() const { return histogram_; }
  // The points the last click found, in the list's order.
  const std::vector<int>& members() const { return members_; }
  // The title's text (cp1251), as the plot shows it.
  const std::string& title() const { return title_; }

  // Chooses the results by their place in the combos, as the user does.
  void OnKind();
  void OnX();
  void OnY();
  void OnMember();
  void OnSavePng();
  void OnSaveSvg();
  void OnExit();
  // A click at a point of the plot.
  void OnPlotClick(QPoint at);
  // Where a value lies on the plot as it is laid out now, in the plot's pixels.
  QPoint PixelOf(double x, double y) const;

 private:
  void FillY();
  void Replot();
  const ResultChoice* Chosen(int combo) const;
  void ListMembers(std::vector<int> members);

  WCDSamplesShow* window_;
  QCustomPlot* plot_;
  QCPTextElement* titleText_;
  std::vector<ResultChoice> choices_;
  PlotValues values_;
  Histogram histogram_;
  std::vector<int> members_;
  std::string title_;
  QSharedPointer<QCPAxisTicker> countTicker_, valueTicker_;  // the histogram's, the scatter's
};

// How many entries the list of a bar's samples shows at most.
constexpr int kMaxListedMembers = 1000;

}  // namespace kovra
