// Qt Charts against QCustomPlot on the same 60,000 values, to choose the
// plotting library: time to first paint (widget made, sized and grabbed) and
// the resident memory the first plot adds, for a histogram of 50 bars with
// two bound lines and for a scatter plot of every value.
//   plot_libraries charts|qcp hist|scatter [N]     (QT_QPA_PLATFORM=offscreen)
// Built only where both libraries are installed (qt6-charts-dev and
// libqt6opengl6-dev besides the project's own packages).
#include <QApplication>
#include <QElapsedTimer>
#include <QtCharts>
#include <qcustomplot.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <algorithm>
// The key must include its colon, as in "VmRSS:", so that the text after it starts with blanks and
// digits; stol skips the blanks and stops before the unit. A key that is not found gives 0.
long Kb(const char* key) {
  std::ifstream f("/proc/self/status"); std::string l;
  while (std::getline(f, l)) if (l.rfind(key, 0) == 0) return std::stol(l.substr(std::string(key).size()));
  return 0;
}
// A fixed seed makes each run of the program plot the same values, so the libraries are timed on
// equal data.
std::vector<double> Values(int n, int seed) { std::mt19937 g(seed); std::lognormal_distribution<double> d(1.0, 0.6);
  std::vector<double> v(n); for (auto& x : v) x = d(g); return v; }
struct Bins { double lo, w; std::vector<int> n; };
// Needs at least two different values, because w is a divisor. The largest value lands exactly on
// the upper edge: with lo 0, w 2 and k 50, x = 100 gives index 50, which min pulls back to 49.
Bins Bin(const std::vector<double>& v, int k) { auto [a, b] = std::minmax_element(v.begin(), v.end());
  Bins r{*a, (*b - *a) / k, std::vector<int>(k)}; for (double x : v) r.n[std::min(k - 1, int((x - r.lo) / r.w))]++; return r; }
QWidget* ChartsHist(const std::vector<double>& v) {
  Bins b = Bin(v, 50);
  auto* chart = new QChart; chart->setAnimationOptions(QChart::NoAnimation);
  auto* set = new QBarSet("n"); for (int c : b.n) *set << c;
  auto* s = new QBarSeries; s->append(set); s->setBarWidth(1.0); chart->addSeries(s);
  auto* ax = new QValueAxis; ax->setRange(b.lo, b.lo + b.w * 50); chart->addAxis(ax, Qt::AlignBottom);
  // Bars are placed by index, not by value, so they get a hidden category axis of their own, while
  // the bound lines use the value axis ax.
  auto* cat = new QBarCategoryAxis; cat->setVisible(false); chart->addAxis(cat, Qt::AlignBottom); s->attachAxis(cat);
  auto* ay = new QValueAxis; chart->addAxis(ay, Qt::AlignLeft); s->attachAxis(ay);
  for (double x : {2.0, 5.0}) { auto* l = new QLineSeries; l->append(x, 0); l->append(x, *std::max_element(b.n.begin(), b.n.end()));
    chart->addSeries(l); l->attachAxis(ax); l->attachAxis(ay); }
  chart->legend()->hide();
  auto* view = new QChartView(chart); return view; }
QWidget* ChartsScatter(const std::vector<double>& x, const std::vector<double>& y) {
  auto* chart = new QChart; chart->setAnimationOptions(QChart::NoAnimation);
  auto* s = new QScatterSeries; s->setMarkerSize(4);
  QList<QPointF> pts; pts.reserve(x.size()); for (size_t i = 0; i < x.size(); ++i) pts.append({x[i], y[i]});
  // createDefaultAxes derives the axes from the series already in the chart, so it has to follow
  // addSeries.
  s->replace(pts); chart->addSeries(s); chart->createDefaultAxes(); chart->legend()->hide();
  return new QChartView(chart); }
QWidget* QcpHist(const std::vector<double>& v) {
  Bins b = Bin(v, 50);
  auto* p = new QCustomPlot; auto* bars = new QCPBars(p->xAxis, p->yAxis);
  // Keys are bar centres, hence the half step: with lo 0 and w 2, bar 0 sits at 1 and spans 0 to
  // 2.
  QVector<double> k, n; for (int i = 0; i < 50; ++i) { k << b.lo + b.w * (i + 0.5); n << b.n[i]; }
  bars->setData(k, n); bars->setWidth(b.w);
  // The item runs endlessly through its two points, so equal x values make it vertical and no bar
  // height is needed.
  for (double x : {2.0, 5.0}) { auto* l = new QCPItemStraightLine(p); l->point1->setCoords(x, 0); l->point2->setCoords(x, 1); }
  p->rescaleAxes(); return p; }
QWidget* QcpScatter(const std::vector<double>& x, const std::vector<double>& y) {
  auto* p = new QCustomPlot; auto* g = p->addGraph(); g->setLineStyle(QCPGraph::lsNone);
  g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 4));
  g->setData(QVector<double>(x.begin(), x.end()), QVector<double>(y.begin(), y.end()));
  p->rescaleAxes(); return p; }
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string lib = argv[1], kind = argv[2]; int n = argc > 3 ? std::atoi(argv[3]) : 60000;
  auto x = Values(n, 1), y = Values(n, 2);
  std::vector<double> ms; long memKb = 0;
  for (int it = 0; it < 5; ++it) {
    long before = Kb("VmRSS:");
    QElapsedTimer t; t.start();
    QWidget* w = nullptr;
    // The kind "bin" times the binning alone, whatever the library; the volatile read keeps the
    // result in use.
    if (kind == "bin") { Bins b = Bin(x, 50); volatile int s = b.n[0]; (void)s; }
    else if (lib == "charts") w = kind == "hist" ? ChartsHist(x) : ChartsScatter(x, y);
    else w = kind == "hist" ? QcpHist(x) : QcpScatter(x, y);
    // grab renders the widget without showing it, which puts layout and painting inside the timed
    // span.
    if (w) { w->resize(800, 500); QPixmap pm = w->grab(); }
    ms.push_back(t.nsecsElapsed() / 1e6);
    // VmHWM is the peak over the life of the process, so only the first pass gives a meaningful
    // difference.
    if (it == 0) memKb = Kb("VmHWM:") - before;
    delete w;
  }
  // Sorting a copy keeps ms[0] as the first pass; s[2] is the median only while there are five
  // passes.
  std::vector<double> s = ms; std::sort(s.begin(), s.end());
  std::printf("%s %s n=%d: first %.1f ms, median %.1f ms, peak +%.1f MB\n", lib.c_str(), kind.c_str(), n, ms[0], s[2], memKb / 1024.0);
}
