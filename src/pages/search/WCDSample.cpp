/*
 * Draws one card of a samples window: the chosen sample with its patient, one of its analyses, and
 * as many result rows as fit. Samples, display mode, font and scroll position are read from the
 * window at paint time, while the card itself remembers which sample and analysis it shows. The
 * arrow buttons change one of these indices through Step, which refreshes the selector texts and
 * asks for a repaint. paintEvent uses the sample index without checking it, so UpdateSelectors has
 * to run after the window's list shrinks and before the next paint.
 */
#include "pages/search/WCDSample.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "config/CommonFont.h"
#include "config/configuration.h"
#include "db/login_context.h"
#include "frame/Seams.h"
#include "frame/UiText.h"
#include "pages/search/WCDSamplesShow.h"
#include "pages/search/card_logic.h"

namespace kovra {
namespace {

enum : int {
  kPrevSample = 1081, kSampleText = 1010, kNextSample = 1080,
  kPrevAnalysis = 1083, kAnalysisText = 1011, kNextAnalysis = 1082, kHidden2 = 1002,
};
constexpr int kMargin = 2, kCloseSize = 14;

// The upper selector row follows the card's width: its arrows hold to the sides and the text
// stretches between them. The lower row names no anchors, because PlaceBottomRow takes its columns
// from the upper row while painting; its coordinates here are only a starting place.
const ControlSpec kControls[] = {
    {kPrevSample, Kind::Button, "<-", {2, 10, 14, 11}, ANCHOR_LEFT | ANCHOR_TOP},
    {kSampleText, Kind::ReadOnlyEdit, "", {17, 10, 116, 11}, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP},
    {kNextSample, Kind::Button, "->", {134, 10, 14, 11}, ANCHOR_RIGHT | ANCHOR_TOP},
    {kPrevAnalysis, Kind::Button, "<-", {2, 24, 14, 11}},
    {kAnalysisText, Kind::ReadOnlyEdit, "", {17, 24, 116, 11}},
    {kNextAnalysis, Kind::Button, "->", {134, 24, 14, 11}},
    {kHidden2, Kind::Button, "еьз", {2, 40, 14, 11}, kNoAnchor, kHidden},
};
const WindowTemplate kTemplate{142, nullptr, 150, 240, kControls};

const Event<WCDSample> kEvents[] = {
    {kPrevSample, On::Clicked, &WCDSample::OnPrevSample},
    {kNextSample, On::Clicked, &WCDSample::OnNextSample},
    {kPrevAnalysis, On::Clicked, &WCDSample::OnPrevAnalysis},
    {kNextAnalysis, On::Clicked, &WCDSample::OnNextAnalysis},
};

const QColor kBand(255, 200, 200), kSeparator(91, 213, 203), kRowLine(180, 180, 180), kLabelFrame(200, 200, 200);

// Text with its bottom on y.
void TextAt(QPainter& p, int x, int y, const std::string& cp1251, std::vector<std::string>& shown) {
  // drawText expects a baseline, so the descent is subtracted to make y the bottom of the text.
  p.drawText(QPoint(x, y - p.fontMetrics().descent()), FromCp(cp1251));
  shown.push_back(cp1251);
}

void Separator(QPainter& p, int width, int y, int thickness) {
  p.fillRect(QRect(0, y, width, thickness), kSeparator);  // just below the line it closes
}

}  // namespace

// The window must not be null: UpdateSelectors reads its samples before the constructor returns.
WCDSample::WCDSample(WCDSamplesShow* window, QWidget* parent) : Page(parent, kTemplate), window_(window) {
  ui.Connect<WCDSample>(this, kEvents);
  setAutoFillBackground(true);
  UpdateSelectors();
}

// The taller of the widget's font and the window's card font decides, so heights of 13 and 16 give
// a pitch of 20.
int WCDSample::LineHeight() const {
  const int own = QFontMetrics(font()).boundingRect(QStringLiteral("Wy0")).height();
  const int common = QFontMetrics(window_->cardFont()).height();
  return std::max(own, common) + 4;
}

// Changes whichever index it is given and stops at both ends instead of wrapping: with count 3,
// index 2 stays 2 on a step forward. For count 0 the upper limit is held at 0, which keeps the
// clamp range valid.
void WCDSample::Step(int& index, int delta, int count) {
  index = std::clamp(index + delta, 0, std::max(0, count - 1));
  UpdateSelectors();
  update();
}

void WCDSample::OnPrevSample() { Step(sampleIndex_, -1, static_cast<int>(window_->samples().size())); }
void WCDSample::OnNextSample() { Step(sampleIndex_, +1, static_cast<int>(window_->samples().size())); }

void WCDSample::OnPrevAnalysis() {
  if (window_->samples().empty()) return;
  Step(analysisIndex_, -1, window_->samples()[static_cast<size_t>(sampleIndex_)].analysisCount());
}

void WCDSample::OnNextAnalysis() {
  if (window_->samples().empty()) return;
  Step(analysisIndex_, +1, window_->samples()[static_cast<size_t>(sampleIndex_)].analysisCount());
}

// Also brings both indices back into range. Going from analysis index 4 to a sample with two
// analyses leaves index 1; a sample with none leaves 0 and an empty text. With no samples the
// indices stay untouched.
void WCDSample::UpdateSelectors() {
  const auto& samples = window_->samples();
  if (samples.empty()) {
    ui.SetText(kSampleText, "");
    ui.SetText(kAnalysisText, "");
    return;
  }
  const int count = static_cast<int>(samples.size());
  sampleIndex_ = std::clamp(sampleIndex_, 0, count - 1);
  const SampleRecord& s = samples[static_cast<size_t>(sampleIndex_)];
  ui.SetText(kSampleText, CardSelectorText(sampleIndex_, count, s.ID));
  analysisIndex_ = std::clamp(analysisIndex_, 0, std::max(0, s.analysisCount() - 1));
  ui.SetText(kAnalysisText, s.analyses.empty() ? std::string()
                                               : CardSelectorText(analysisIndex_, s.analysisCount(),
                                                                  s.analyses[static_cast<size_t>(analysisIndex_)].ID));
}

void WCDSample::OnSize() {
  // From the margin and the box's size: (width − 15, 2) to (width − 3, 15),
  // right and bottom edges outside.
  closeBox_ = QRect(width() - kMargin - kCloseSize + 1, kMargin, kCloseSize - 2, kCloseSize - 1);
  update();
}

// Runs during painting, so a control is moved only when its rectangle really differs; a settled
// layout causes no further moves.
void WCDSample::PlaceBottomRow(int top) {
  const std::pair<int, int> rows[] = {{kPrevAnalysis, kPrevSample}, {kAnalysisText, kSampleText}, {kNextAnalysis, kNextSample}};
  for (const auto& [bottom, topRow] : rows) {
    const QRect above = ui.Control(topRow)->geometry();
    const QRect wanted(above.x(), top, above.width(), above.height());
    if (ui.Control(bottom)->geometry() != wanted) ui.Control(bottom)->setGeometry(wanted);
  }
}

void WCDSample::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Emptied before the early returns, so the list holds only texts of the latest paint.
  shown_.clear();
  const int right = width(), bottom = height();
  // The top band and the close box.
  p.fillRect(QRect(kMargin, kMargin, right - kMargin, 16 - kMargin), kBand);
  // R and B lie just outside the box; the octagon cuts 2 pixels off each corner.
  const int L = closeBox_.x(), T = closeBox_.y(), R = closeBox_.x() + closeBox_.width(), B = closeBox_.y() + closeBox_.height();
  const QPoint octagon[] = {{L + 2, T}, {R - 2, T}, {R, T + 2}, {R, B - 2}, {R - 2, B}, {L + 2, B}, {L, B - 2}, {L, T + 2}};
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(QColor(255, 0, 0));
  p.drawPolygon(octagon, 8);
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(L + 3, T + 3, R - 3, B - 4);
  p.drawLine(R - 3, T + 3, L + 3, B - 4);

  const auto& samples = window_->samples();
  if (samples.empty()) return;
  const int h = LineHeight();
  const QRect selector = ui.Control(kSampleText)->geometry();
  const int t = selector.y() + selector.height() + 2;
  const int x = kMargin;
  CommonFont font(p, window_->cardFont());
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);

  const SampleRecord& s = samples[static_cast<size_t>(sampleIndex_)];
  const PatientRecord& patient = window_->patientOf(sampleIndex_);
  const Configuration& cfg = AppConfig();
  const int mode = window_->displayMode();
  const CardSampleText lines = CardSampleLines(mode, Login().currentUser.ROLE, s, patient, cfg);
  for (const CardLine& l : lines.lines) TextAt(p, x, t + l.index * h, l.text, shown_);
  for (int k : lines.thinAt) Separator(p, right, t + k * h, 1);
  if (!lines.idOnly) Separator(p, right, t + (lines.b - 1) * h, 3);
  // The analysis block starts two lines below the last sample line, so the
  // selector row placed between them never covers its text.
  const int A = t + (lines.b + 1) * h + 7;
  Separator(p, right, A - 4, 3);
  // Done before the check for analyses, so the row is in place for a sample without any.
  PlaceBottomRow(t + lines.b * h);

  if (s.analyses.empty()) return;
  const int qi = std::clamp(analysisIndex_, 0, s.analysisCount() - 1);
  const AnalysisRecord& q = s.analyses[static_cast<size_t>(qi)];
  const CardAnalysisText block = CardAnalysisLines(mode, q, cfg);
  for (const CardLine& l : block.lines) TextAt(p, x, A + l.index * h, l.text, shown_);
  for (int k : block.thinAt) Separator(p, right, A + k * h - 2, 1);

  // Result rows from the window's scroll position, as far as the card reaches.
  const QFontMetrics fm = p.fontMetrics();
  // Rows are collected first because the column widths depend on all of them. Here y is a row's
  // bottom line: with A = 187, h = 20, d = 3 and a card 350 high, rows end at 268, 288, 308 and
  // 328, and 348 stops the loop.
  std::vector<std::pair<int, CardResult>> rows;
  for (int r = 0;; ++r) {
    const int y = A + (block.d + 1 + r) * h + 1;
    const int i = window_->scrollPosition() + r;
    if (y >= bottom - 2 || i >= WCDSamplesShow::kScrollPositions) break;
    rows.emplace_back(y, CardResultRow(q, i));
  }
  // The width of five digits is the minimum for both columns, and only rows with a value can widen
  // them. If that minimum is 35, a label of 50 gives 56, while a value of 20 needs 26 and leaves
  // 35.
  int labelCol = fm.horizontalAdvance(QStringLiteral("99999")), valueCol = labelCol;
  for (const auto& [y, row] : rows) {
    if (!row.hasValue) continue;
    labelCol = std::max(labelCol, fm.horizontalAdvance(FromCp(row.label)) + 6);
    valueCol = std::max(valueCol, fm.horizontalAdvance(FromCp(row.value)) + 6);
  }
  const int x0 = kMargin;
  for (const auto& [y, row] : rows) {
    const QString label = FromCp(row.label);
    p.setPen(Qt::black);
    p.drawText(QPoint(x0 + labelCol - fm.horizontalAdvance(label) - 2, y - 2 - fm.descent()), label);
    shown_.push_back(row.label + (row.hasValue ? row.value : std::string()));
    p.setPen(kLabelFrame);
    p.drawRect(QRect(QPoint(x0, y - h + 2), QPoint(x0 + labelCol, y)));
    const int valueLeft = x0 + labelCol + 3, valueRight = valueLeft + valueCol;
    p.setPen(Qt::black);
    if (row.hasValue) p.drawText(QPoint(x0 + labelCol + 5, y - 2 - fm.descent()), FromCp(row.value));
    p.drawRect(QRect(QPoint(valueLeft, y - h + 2), QPoint(valueRight, y)));
    p.setPen(kRowLine);
    p.drawLine(valueRight, y, right, y);
  }
}

void WCDSample::mousePressEvent(QMouseEvent* e) {
  // The last remaining card cannot be closed; a click on its box is passed on like any other.
  if (e->button() == Qt::LeftButton && closeBox_.contains(e->position().toPoint()) && window_->cards().size() > 1) {
    if (!window_->RemoveCard(this)) {
      MessageBox(this, QStringLiteral("Internal error (954427)"));
      return;
    }
    hide();
    // Deletion waits for the event loop, since this object's own handler is still running.
    deleteLater();
    return;
  }
  Page::mousePressEvent(e);
}

}  // namespace kovra
