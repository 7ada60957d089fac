/*
 * Plots the results of the owner window's samples, as a histogram of one result or as points
 * pairing two, and leads from the plot back to the sample cards. A change of kind or axis ends in
 * Replot, which rebuilds values_ and, for bars, histogram_. A click is turned into axis
 * coordinates and then into indexes into values_.points, which ListMembers keeps in members_ and
 * lists. Selecting a listed member shows its analysis in the window's first card. Since members_
 * refers to values_, the two must change together.
 */
#include "pages/results/WCDPlot.h"

#include <QBuffer>
#include <QFile>
#include <QMouseEvent>
#include <QSvgGenerator>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "frame/Seams.h"
#include "frame/UiText.h"
#include "frame/messages.h"
#include "pages/results/WCDSamplesShow.h"

namespace kovra {
namespace {

using P = WCDPlot;

QWidget* MakePlot(QWidget* parent, const ControlSpec&) { return new QCustomPlot(parent); }

constexpr int32_t kTopLeft = ANCHOR_LEFT | ANCHOR_TOP;
const ControlSpec kControls[] = {
    {P::kHistogram, Kind::Radio, "Гистограмма", {7, 6, 58, 10}, kTopLeft, kGroupStart},
    {P::kScatter, Kind::Radio, "Точки X–Y", {68, 6, 54, 10}, kTopLeft},
    {-1, Kind::Label, "X:", {128, 7, 10, 9}},
    {P::kX, Kind::ComboList, "", {140, 4, 170, 13}, kTopLeft},
    {P::kYLabel, Kind::Label, "Y:", {318, 7, 10, 9}, kTopLeft},
    {P::kY, Kind::ComboList, "", {330, 4, 170, 13}, kTopLeft},
    {P::kPlot, Kind::Custom, "", {4, 22, 382, 272}, kAnchorFill, kNone, &MakePlot},
    {P::kMembersLabel, Kind::Label, "Образцы:", {390, 22, 126, 9}, ANCHOR_RIGHT | ANCHOR_TOP},
    {P::kMembers, Kind::ListBox, "", {390, 33, 126, 261}, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM},
    {P::kSavePng, Kind::Button, "Сохранить PNG…", {4, 300, 70, 14}, kAnchorBottomLeft},
    {P::kSaveSvg, Kind::Button, "Сохранить SVG…", {78, 300, 70, 14}, kAnchorBottomLeft},
    {P::kExit, Kind::DefButton, "Выйти", {466, 300, 50, 14}, kAnchorBottomRight},
};
const WindowTemplate kTemplate{150, "График", 520, 320, kControls};

const Event<P> kEvents[] = {
    {P::kHistogram, On::Clicked, &P::OnKind},
    {P::kScatter, On::Clicked, &P::OnKind},
    {P::kX, On::Activated, &P::OnX},
    {P::kY, On::Activated, &P::OnY},
    {P::kMembers, On::SelectionChanged, &P::OnMember},
    {P::kSavePng, On::Clicked, &P::OnSavePng},
    {P::kSaveSvg, On::Clicked, &P::OnSaveSvg},
    {P::kExit, On::Clicked, &P::OnExit},
};

// The fourth number of kPoints is its opacity out of 255, so overlapping points look darker where
// they crowd.
const QColor kBars(91, 143, 201), kPoints(40, 90, 160, 140), kBounds(200, 30, 30);
constexpr int kClickRadius = 5;  // pixels around a point that a click takes

QString Q(const std::string& cp1251) { return FromCp(cp1251); }

// A bound of the search as a line across the plot.
void BoundLine(QCustomPlot* plot, double at, bool vertical) {
  // The plot owns the item from construction, and clearItems in Replot deletes it. The line is
  // endless: its two points, 0 and 1 apart on the other axis, only set its direction.
  auto* line = new QCPItemStraightLine(plot);
  line->setPen(QPen(kBounds, 1.5, Qt::DashLine));
  if (vertical) line->point1->setCoords(at, 0), line->point2->setCoords(at, 1);
  else line->point1->setCoords(0, at), line->point2->setCoords(1, at);
}

// The data's range, widened to the bounds that lie near it (a bound far off
// would squeeze the data into a sliver) and padded.
QCPRange RangeWith(double lo, double hi, std::initializer_list<double> bounds) {
  // The small terms keep the span above zero when all values are equal. With data 10 to 20 the
  // span is 10, so a bound at 25 widens the range and one at 50 does not; padding of 0.6 then
  // gives 9.4 to 25.6.
  const double span = std::max(hi - lo, std::abs(hi) * 1e-9 + 1e-300);
  for (double b : bounds)
    if (b != NO_VALUE && b >= lo - span && b <= hi + span) lo = std::min(lo, b), hi = std::max(hi, b);
  // A single value gets half a unit on each side, since an axis cannot show a range of no width: 7
  // gives 6.5 to 7.5.
  const double pad = (hi - lo) * 0.04 + (hi == lo ? 0.5 : 0);
  return QCPRange(lo - pad, hi + pad);
}

}  // namespace

WCDPlot::WCDPlot(WCDSamplesShow* window)
    : ModelessWindow(window, kTemplate), window_(window), plot_(ui.Get<QCustomPlot>(kPlot)) {
  ui.Connect<P>(this, kEvents);
  ui.SetRadioIndex(kHistogram, 0);
  // Numbers as the cards write them, whatever the desktop's locale.
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::OmitGroupSeparator);
  plot_->setLocale(c);
  plot_->setFont(DialogFont());
  plot_->xAxis->setLabelFont(DialogFont());
  plot_->yAxis->setLabelFont(DialogFont());
  plot_->xAxis->setTickLabelFont(DialogFont());
  plot_->yAxis->setTickLabelFont(DialogFont());
  plot_->setPlottingHint(QCP::phCacheLabels, true);
  // Counts are whole: their ticks are multiples of 1, 2, 5, 10 …, never 2.5.
  auto counts = QSharedPointer<QCPAxisTickerFixed>::create();
  counts->setTickStep(1);
  counts->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
  countTicker_ = counts;
  // Holding the axis's own ticker keeps it alive while countTicker_ is in use, so Replot can
  // switch between the two.
  valueTicker_ = plot_->yAxis->ticker();
  // The axes start in row 0; the inserted row moves them down and frees that cell for the title.
  plot_->plotLayout()->insertRow(0);
  QFont titleFont = DialogFont();
  titleFont.setBold(true);
  titleText_ = new QCPTextElement(plot_, QString(), titleFont);
  plot_->plotLayout()->addElement(0, 0, titleText_);
  connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) OnPlotClick(e->position().toPoint());
  });

  // The combo items carry indexes into choices_ as keys, so the list must be filled before either
  // combo and stay unchanged afterwards.
  choices_ = ResultChoices(window_->valuedResults(), AppConfig());
  for (size_t i = 0; i < choices_.size(); ++i) ui.AddString(kX, choices_[i].label, static_cast<int64_t>(i));
  ui.SetSelection(kX, choices_.empty() ? -1 : 0);
  FillY();
  // Y starts on its second entry so that the first scatter does not pair X with itself, unless X's
  // analyses offer only one result.
  if (ui.Count(kY) > 1) ui.SetSelection(kY, 1);
  ui.CaptureAnchors();
  Replot();
}

// The radio index counts within the group that begins at kHistogram, so 1 is kScatter.
bool WCDPlot::scatter() const { return ui.RadioIndex(kHistogram) == 1; }

// The item's key is used, not its position, because Y's list skips results of other types. Gives
// null when nothing is selected.
const ResultChoice* WCDPlot::Chosen(int combo) const {
  const int sel = ui.Selection(combo);
  if (sel < 0) return nullptr;
  return &choices_[static_cast<size_t>(ui.ItemKey(combo, sel))];
}

// Y offers the results of X's analyses: a point pairs two results of one analysis.
void WCDPlot::FillY() {
  const ResultChoice* x = Chosen(kX);
  // The chosen Y is read before the list is emptied, which would lose it. If the new X does not
  // offer that result, the first entry is taken.
  const int keep = Chosen(kY) ? Chosen(kY)->index : -1;
  ui.ResetContent(kY);
  if (!x) return;
  int select = 0;
  for (size_t i = 0; i < choices_.size(); ++i) {
    if (choices_[i].type != x->type) continue;
    const int at = ui.AddString(kY, choices_[i].label, static_cast<int64_t>(i));
    if (choices_[i].index == keep) select = at;
  }
  ui.SetSelection(kY, select);
}

void WCDPlot::OnKind() { Replot(); }

void WCDPlot::OnX() {
  FillY();
  Replot();
}

void WCDPlot::OnY() { Replot(); }

void WCDPlot::Replot() {
  const bool points = scatter();
  ui.Enable(kY, points);
  ui.Enable(kYLabel, points);
  plot_->clearPlottables();
  plot_->clearItems();
  // The member list is emptied before values_ is replaced, because its entries are indexes into
  // the old points. Resetting values_ also makes OnPlotClick do nothing while no result is chosen.
  ListMembers({});
  values_ = PlotValues{};
  histogram_ = Histogram{};
  const ResultChoice* x = Chosen(kX);
  const ResultChoice* y = Chosen(kY);
  if (!x || (points && !y)) {
    title_.clear();
    titleText_->setText(QString());
    if (plot_->isVisible()) plot_->replot();
    return;
  }
  const SearchBounds& bounds = window_->searchBounds();
  const double xLo = bounds.lo[static_cast<size_t>(x->index)], xHi = bounds.hi[static_cast<size_t>(x->index)];
  plot_->xAxis->setLabel(Q(x->label));
  if (!points) {
    values_ = HistogramValues(window_->samples(), x->type, x->index);
    histogram_ = MakeHistogram(values_);
    title_ = PlotTitle(x->label, values_, false);
    auto* bars = new QCPBars(plot_->xAxis, plot_->yAxis);
    QVector<double> keys, counts;
    int most = 0;
    for (size_t b = 0; b < histogram_.counts.size(); ++b) {
      keys << histogram_.Center(static_cast<int>(b));
      counts << histogram_.counts[b];
      most = std::max(most, histogram_.counts[b]);
    }
    // The last argument promises keys in ascending order, which holds because the bins are added
    // in order.
    bars->setData(keys, counts, true);
    bars->setWidth(histogram_.width);
    bars->setPen(QPen(kBars.darker(130)));
    bars->setBrush(kBars);
    // Upright rectangles look the same without smoothing, which cost more
    // than the rest of the first paint.
    bars->setAntialiased(false);
    bars->setAntialiasedFill(false);
    plot_->yAxis->setLabel(QStringLiteral("Анализов"));
    // The right edge is the start plus all bin widths: 5 bins of width 2 from 0 end at 10.
    const double lo = histogram_.lo, hi = histogram_.lo + histogram_.width * static_cast<double>(histogram_.counts.size());
    plot_->xAxis->setRange(RangeWith(lo, hi, {xLo, xHi}));
    // Leaves 8% above the tallest bar, so 50 gives 54; the floor of 1 keeps the axis valid when
    // all bins are empty.
    plot_->yAxis->setRange(0, std::max(1.0, most * 1.08));
    plot_->yAxis->setTicker(countTicker_);
  } else {
    values_ = ScatterValues(window_->samples(), x->type, x->index, y->index);
    title_ = PlotTitle(x->label + " / " + y->label, values_, true);
    auto* graph = plot_->addGraph();
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, kPoints, 4));
    QVector<double> xs, ys;
    xs.reserve(static_cast<qsizetype>(values_.points.size()));
    ys.reserve(static_cast<qsizetype>(values_.points.size()));
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (size_t i = 0; i < values_.points.size(); ++i) {
      const PlotPoint& p = values_.points[i];
      xs << p.x;
      ys << p.y;
      // The first point sets the extents; starting from 0 would pull the origin into every plot.
      // With no points they stay 0, and RangeWith still returns a usable range.
      x0 = i ? std::min(x0, p.x) : p.x, x1 = i ? std::max(x1, p.x) : p.x;
      y0 = i ? std::min(y0, p.y) : p.y, y1 = i ? std::max(y1, p.y) : p.y;
    }
    // The graph sorts its own copy by x, so its data order need not match values_.points. Clicks
    // are therefore matched against values_, not against the graph.
    graph->setData(xs, ys);
    plot_->yAxis->setLabel(Q(y->label));
    plot_->yAxis->setTicker(valueTicker_);
    const double yLo = bounds.lo[static_cast<size_t>(y->index)], yHi = bounds.hi[static_cast<size_t>(y->index)];
    plot_->xAxis->setRange(RangeWith(x0, x1, {xLo, xHi}));
    plot_->yAxis->setRange(RangeWith(y0, y1, {yLo, yHi}));
    for (double b : {yLo, yHi})
      if (b != NO_VALUE) BoundLine(plot_, b, false);
  }
  for (double b : {xLo, xHi})
    if (b != NO_VALUE) BoundLine(plot_, b, true);
  titleText_->setText(Q(title_));
  // A plot not yet shown is drawn once, at its size, when it first shows.
  if (plot_->isVisible()) plot_->replot();
}

void WCDPlot::OnPlotClick(QPoint at) {
  if (values_.points.empty()) return;
  const double x = plot_->xAxis->pixelToCoord(at.x()), y = plot_->yAxis->pixelToCoord(at.y());
  if (!scatter()) {
    const int bin = BinOf(histogram_, x);
    if (bin < 0) return ListMembers({});
    // The bar, or just above a low one.
    const double slack = std::abs(plot_->yAxis->pixelToCoord(at.y() - kClickRadius) - y);
    if (y < -slack || y > histogram_.counts[static_cast<size_t>(bin)] + slack) return ListMembers({});
    return ListMembers(BinMembers(histogram_, values_, bin));
  }
  // The axes have different scales, so the same pixel radius is converted separately for each of
  // them.
  const double rx = std::abs(plot_->xAxis->pixelToCoord(at.x() + kClickRadius) - x);
  const double ry = std::abs(plot_->yAxis->pixelToCoord(at.y() - kClickRadius) - y);
  ListMembers(PointsNear(values_, x, y, rx, ry));
}

// The reverse of the conversion in OnPlotClick, rounded to the nearest pixel.
QPoint WCDPlot::PixelOf(double x, double y) const {
  plot_->replot(QCustomPlot::rpImmediateRefresh);  // the axes as the widget's size sets them
  return QPoint(static_cast<int>(std::lround(plot_->xAxis->coordToPixel(x))),
                static_cast<int>(std::lround(plot_->yAxis->coordToPixel(y))));
}

void WCDPlot::ListMembers(std::vector<int> members) {
  // members_ is set before the list is touched, because selecting a row leads to OnMember, which
  // reads it. The caption gives the full count even when only the first kMaxListedMembers are
  // listed.
  members_ = std::move(members);
  ui.ResetContent(kMembers);
  const int n = static_cast<int>(members_.size());
  const int listed = std::min(n, kMaxListedMembers);
  for (int i = 0; i < listed; ++i)
    ui.AddString(kMembers, MemberText(window_->samples(), values_.points[static_cast<size_t>(members_[i])], scatter()), i);
  QString caption = QStringLiteral("Образцы: %1").arg(n);
  if (listed < n) caption += QStringLiteral(" (первые %1)").arg(listed);
  ui.SetCaption(kMembersLabel, caption);
  if (listed > 0) ui.SetSelection(kMembers, 0);  // its card shows at once
}

void WCDPlot::OnMember() {
  const int sel = ui.Selection(kMembers);
  // An emptied list has no selection. A valid row leads through members_ to a point, which names
  // the sample and the analysis to show.
  if (sel < 0 || sel >= static_cast<int>(members_.size())) return;
  const PlotPoint& p = values_.points[static_cast<size_t>(members_[static_cast<size_t>(sel)])];
  window_->ShowInFirstCard(p.sample, p.analysis);
}

void WCDPlot::OnSavePng() {
  const QString path = SaveFileName(this, QStringLiteral("График"), {QStringLiteral("PNG (*.png)"), QStringLiteral("png")});
  if (path.isEmpty()) return;
  // The widget's current width and height are used, so the picture has the proportions seen on
  // screen.
  if (!plot_->savePng(path, plot_->width(), plot_->height())) MessageBox(this, QString::fromUtf8(msg::kCannotOpenFile));
}

void WCDPlot::OnSaveSvg() {
  const QString path = SaveFileName(this, QStringLiteral("График"), {QStringLiteral("SVG (*.svg)"), QStringLiteral("svg")});
  if (path.isEmpty()) return;
  // The picture is drawn into memory first, so that opening, writing and flushing the file can
  // each be checked afterwards.
  QBuffer svg;
  svg.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&svg);
  generator.setSize(plot_->size());
  // The view box equals the size, so one SVG unit is one pixel of the plot.
  generator.setViewBox(QRect(QPoint(0, 0), plot_->size()));
  generator.setTitle(Q(title_));
  QCPPainter painter;
  painter.begin(&generator);
  plot_->toPainter(&painter, plot_->width(), plot_->height());
  // Painting must end before the buffer is read, because the generator completes the document only
  // then.
  painter.end();
  QFile file(path);
  // The flush is part of the test because a write may only reach Qt's buffer, and an error such as
  // a full disk shows when it is emptied.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(svg.data()) != svg.data().size() ||
      !file.flush())
    MessageBox(this, QString::fromUtf8(msg::kCannotOpenFile));
}

void WCDPlot::OnExit() { close(); }

}  // namespace kovra
