/*
 * Draws one sample of the window's set, with one of its analyses, as lines of text above a table
 * of results. The arrows and Show set two indices, UpdateSelectors clamps them to the set and
 * rewrites the selector fields, and the next paint reads them, so painting relies on that clamping
 * having been done. Samples, scroll position and display mode belong to the window and are read
 * from it at paint time. The card keeps only the laid-out texts, until their key changes or
 * TextsChanged drops them.
 */
#include "pages/results/WCDSample.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStaticText>

#include <algorithm>

#include "config/CommonFont.h"
#include "config/configuration.h"
#include "db/login_context.h"
#include "frame/Seams.h"
#include "frame/UiText.h"
#include "pages/results/WCDSamplesShow.h"
#include "pages/shared/WCD_History.h"
#include "pages/shared/rights.h"
#include "pages/results/card_logic.h"

namespace kovra {
namespace {

using namespace card_ids;
constexpr int kMargin = 2, kCloseSize = 14;

// The lower selector row has no anchors: PlaceBottomRow moves it under the sample's text while
// painting and takes its width from the upper row, which does follow the card's width.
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

void Separator(QPainter& p, int width, int y, int thickness) {
  p.fillRect(QRect(0, y, width, thickness), kSeparator);  // just below the line it closes
}

}  // namespace

// The window must have its samples and its card font before it makes a card: the line height is
// measured here once, and UpdateSelectors reads the set at once.
WCDSample::WCDSample(WCDSamplesShow* window, QWidget* parent) : Page(parent, kTemplate), window_(window) {
  ui.Connect<WCDSample>(this, kEvents);
  setAutoFillBackground(true);
  lineHeight_ = MeasureLineHeight();
  UpdateSelectors();
}

int WCDSample::LineHeight() const { return lineHeight_; }

// The taller of the two fonts plus 4 pixels: heights of 13 and 16 give lines of 20.
int WCDSample::MeasureLineHeight() const {
  const int own = QFontMetrics(font()).boundingRect(QStringLiteral("Wy0")).height();
  const int common = QFontMetrics(window_->cardFont()).height();
  return std::max(own, common) + 4;
}

// Works on the member passed by reference and stops at the ends without wrapping: with 3 entries,
// a step of +1 from 2 stays at 2. A count of 0 leaves the range 0 to 0. UpdateSelectors must
// follow, because a step to another sample can leave the analysis index too high.
void WCDSample::Step(int& index, int delta, int count) {
  index = std::clamp(index + delta, 0, std::max(0, count - 1));
  UpdateSelectors();
  update();
}

void WCDSample::TextsChanged() {
  // A fresh Texts has sample index -1, which no painted sample has, so the next paint makes the
  // lines again even if neither index has moved.
  texts_ = Texts{};
  update();
}

void WCDSample::OnPrevSample() { Step(sampleIndex_, -1, static_cast<int>(window_->samples().size())); }
void WCDSample::OnNextSample() { Step(sampleIndex_, +1, static_cast<int>(window_->samples().size())); }

void WCDSample::OnPrevAnalysis() {
  // The sample arrows need only the size of the set, but these take an element from it, so an
  // empty set has to be ruled out first.
  if (window_->samples().empty()) return;
  Step(analysisIndex_, -1, window_->samples()[static_cast<size_t>(sampleIndex_)].analysisCount());
}

void WCDSample::OnNextAnalysis() {
  if (window_->samples().empty()) return;
  Step(analysisIndex_, +1, window_->samples()[static_cast<size_t>(sampleIndex_)].analysisCount());
}

void WCDSample::Show(int sampleIndex, int analysisIndex) {
  // Stored as given; UpdateSelectors brings both into range. In an empty set it returns before
  // clamping, so the values stay as they came.
  sampleIndex_ = sampleIndex;
  analysisIndex_ = analysisIndex;
  UpdateSelectors();
  update();
}

void WCDSample::UpdateSelectors() {
  const auto& samples = window_->samples();
  if (samples.empty()) {
    ui.SetText(kSampleText, "");
    ui.SetText(kAnalysisText, "");
    return;
  }
  const int count = static_cast<int>(samples.size());
  // The sample is clamped first because the analysis limit depends on it. Going from the fifth
  // analysis of one sample (index 4) to a sample with two leaves index 1. A sample without
  // analyses gets index 0 with nothing behind it, so code that uses the index must check the list
  // too.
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

void WCDSample::PlaceBottomRow(int top) {
  const std::pair<int, int> rows[] = {{kPrevAnalysis, kPrevSample}, {kAnalysisText, kSampleText}, {kNextAnalysis, kNextSample}};
  for (const auto& [bottom, topRow] : rows) {
    const QRect above = ui.Control(topRow)->geometry();
    const QRect wanted(above.x(), top, above.width(), above.height());
    // This runs inside a paint, and moving a control can ask for another paint, so a row already
    // in place is left alone.
    if (ui.Control(bottom)->geometry() != wanted) ui.Control(bottom)->setGeometry(wanted);
  }
}

void WCDSample::paintEvent(QPaintEvent*) {
  QPainter p(this);
  shown_.clear();
  const int right = width(), bottom = height();
  // The top band and the close box.
  p.fillRect(QRect(kMargin, kMargin, right - kMargin, 16 - kMargin), kBand);
  const int L = closeBox_.x(), T = closeBox_.y(), R = closeBox_.x() + closeBox_.width(), B = closeBox_.y() + closeBox_.height();
  const QPoint octagon[] = {{L + 2, T}, {R - 2, T}, {R, T + 2}, {R, B - 2}, {R - 2, B}, {L + 2, B}, {L, B - 2}, {L, T + 2}};
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(QColor(255, 0, 0));
  p.drawPolygon(octagon, 8);
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(L + 3, T + 3, R - 3, B - 4);
  p.drawLine(R - 3, T + 3, L + 3, B - 4);

  const auto& samples = window_->samples();
  // An empty set still gets its band and close box, but no text.
  if (samples.empty()) return;
  const int h = lineHeight_;
  const QRect selector = ui.Control(kSampleText)->geometry();
  const int t = selector.y() + selector.height() + 2;
  const int x = kMargin;
  CommonFont font(p, window_->cardFont());
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  const int descent = p.fontMetrics().descent();

  const SampleRecord& s = samples[static_cast<size_t>(sampleIndex_)];
  // -1 stands for a sample without analyses; TextsFor then makes the sample's lines only.
  const int qi = s.analyses.empty() ? -1 : std::clamp(analysisIndex_, 0, s.analysisCount() - 1);
  Texts& text = TextsFor(s, qi);
  const int ascent = p.fontMetrics().ascent();
  // y is the bottom of the line. Static text is placed by its top left corner, so both descent and
  // ascent come off: with y 80, descent 4 and ascent 12 it is drawn from 64. The result rows below
  // use drawText, which is placed by the baseline, and take off the descent only.
  auto draw = [&](const QStaticText& line, const std::string& bytes, int y) {
    p.drawStaticText(QPoint(x, y - descent - ascent), line);
    shown_.push_back(bytes);
  };
  for (const auto& [k, line, bytes] : text.sample) draw(line, bytes, t + k * h);
  for (int k : text.sampleLines.thinAt) Separator(p, right, t + k * h, 1);
  if (!text.sampleLines.idOnly) Separator(p, right, t + (text.sampleLines.b - 1) * h, 3);
  // The analysis block starts two lines below the last sample line, so the
  // selector row placed between them never covers its text.
  const int A = t + (text.sampleLines.b + 1) * h + 7;
  Separator(p, right, A - 4, 3);
  // With t 60, h 20 and b 6 the arrows go to 180, the separator to 203 and the analysis block
  // starts at 207. Done before the return below, so that the row is also placed for a sample
  // without analyses.
  PlaceBottomRow(t + text.sampleLines.b * h);
  if (qi < 0) return;

  const AnalysisRecord& q = s.analyses[static_cast<size_t>(qi)];
  for (const auto& [k, line, bytes] : text.analysis) draw(line, bytes, A + k * h);
  for (int k : text.analysisLines.thinAt) Separator(p, right, A + k * h - 2, 1);

  // Result rows from the window's scroll position, as far as the card reaches.
  const QFontMetrics fm = p.fontMetrics();
  struct Shown {
    int y;
    QString label, value;
    int labelWidth;
    bool hasValue;
    std::string bytes;
  };
  // Rows are collected before any is drawn, because the column widths depend on the widest label
  // and value among the rows in view.
  std::vector<Shown> rows;
  int labelCol = fm.horizontalAdvance(QStringLiteral("99999")), valueCol = labelCol;
  for (int r = 0;; ++r) {
    const int y = A + (text.analysisLines.d + 1 + r) * h + 1;
    // Scrolling shifts only the result rows: at scroll position 10 the fourth row (r = 3) shows
    // result 13. The loop ends at the card's bottom or after the last scroll position.
    const int i = window_->scrollPosition() + r;
    if (y >= bottom - 2 || i >= WCDSamplesShow::kScrollPositions) break;
    const CardResult row = CardResultRow(q, i);
    Shown shown{y, QString::fromLatin1(row.label), QString::fromLatin1(row.value), 0, row.hasValue,
                row.label + row.value};
    shown.labelWidth = fm.horizontalAdvance(shown.label);
    // A row without a value gets its boxes like the others but has no say in the column widths.
    if (row.hasValue) {
      labelCol = std::max(labelCol, shown.labelWidth + 6);
      valueCol = std::max(valueCol, fm.horizontalAdvance(shown.value) + 6);
    }
    rows.push_back(std::move(shown));
  }
  const int x0 = kMargin;
  // Texts first, then each kind of frame and line at once.
  std::vector<QRect> labelBoxes, valueBoxes;
  std::vector<QLine> rowLines;
  p.setPen(Qt::black);
  for (const Shown& row : rows) {
    const int y = row.y;
    p.drawText(QPoint(x0 + labelCol - row.labelWidth - 2, y - 2 - descent), row.label);
    shown_.push_back(row.bytes);
    if (row.hasValue) p.drawText(QPoint(x0 + labelCol + 5, y - 2 - descent), row.value);
    // With labelCol 40 and valueCol 50 the label box spans 2 to 42, the value box 45 to 95, and
    // the row line runs from 95 to the card's right edge.
    const int valueLeft = x0 + labelCol + 3, valueRight = valueLeft + valueCol;
    labelBoxes.emplace_back(QPoint(x0, y - h + 2), QPoint(x0 + labelCol, y));
    valueBoxes.emplace_back(QPoint(valueLeft, y - h + 2), QPoint(valueRight, y));
    rowLines.emplace_back(valueRight, y, right, y);
  }
  // The value boxes take the black pen still set from the texts, so they must come before the pen
  // changes for the label frames.
  p.drawRects(valueBoxes.data(), static_cast<int>(valueBoxes.size()));
  p.setPen(kLabelFrame);
  p.drawRects(labelBoxes.data(), static_cast<int>(labelBoxes.size()));
  p.setPen(kRowLine);
  p.drawLines(rowLines.data(), static_cast<int>(rowLines.size()));
}

// The texts change with the sample, the analysis and the mode, not with a
// repaint: they are made once for each of those.
WCDSample::Texts& WCDSample::TextsFor(const SampleRecord& s, int analysisIndex) {
  const int mode = window_->displayMode();
  // The key holds the sample's index, not its contents: a sample changed in place needs
  // TextsChanged. The initial analysis index is -2, so that it differs from the -1 of a sample
  // without analyses.
  if (texts_.sampleIndex == sampleIndex_ && texts_.analysisIndex == analysisIndex && texts_.mode == mode) return texts_;
  const Configuration& cfg = AppConfig();
  texts_ = Texts{};
  texts_.sampleIndex = sampleIndex_, texts_.analysisIndex = analysisIndex, texts_.mode = mode;
  texts_.sampleLines = CardSampleLines(mode, Login().currentUser.ROLE, s, window_->patientOf(sampleIndex_), cfg);
  for (const CardLine& l : texts_.sampleLines.lines) texts_.sample.push_back({l.index, QStaticText(FromCp(l.text)), l.text});
  if (analysisIndex >= 0) {
    texts_.analysisLines = CardAnalysisLines(mode, s.analyses[static_cast<size_t>(analysisIndex)], cfg);
    for (const CardLine& l : texts_.analysisLines.lines)
      texts_.analysis.push_back({l.index, QStaticText(FromCp(l.text)), l.text});
  }
  return texts_;
}

// A right click offers the history of the card's sample and analysis to
// those who may read it.
void WCDSample::ShowHistoryMenu(const QPoint& at) {
  if (!May(Login().currentUser.ROLE, Right::ReadHistory)) return;
  const std::vector<SampleRecord>& samples = window_->samples();
  // Needed for an empty set, where UpdateSelectors does not clamp the indices.
  if (sampleIndex_ < 0 || sampleIndex_ >= static_cast<int>(samples.size())) return;
  const SampleRecord& s = samples[static_cast<size_t>(sampleIndex_)];
  const bool hasAnalysis = analysisIndex_ >= 0 && analysisIndex_ < static_cast<int>(s.analyses.size());
  QStringList items{QStringLiteral("История образца")};
  if (hasAnalysis) items << QStringLiteral("История анализа");
  // The cases are the items' places in the list, so the order of adding above must match. The
  // second item is added only when the analysis exists, which is what lets case 1 index the list.
  switch (PopupMenu(this, at, items)) {
    case 0: ShowHistory(this, "samples", s.ID); break;
    case 1: ShowHistory(this, "analysis", s.analyses[static_cast<size_t>(analysisIndex_)].ID); break;
    default: break;
  }
}

void WCDSample::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    ShowHistoryMenu(e->globalPosition().toPoint());
    return;
  }
  // The last card cannot be closed. RemoveCard takes the card out of the window's list first, so
  // the window no longer reaches it; deletion is left to deleteLater because the card is still
  // inside its own event handler.
  if (e->button() == Qt::LeftButton && closeBox_.contains(e->position().toPoint()) && window_->cards().size() > 1) {
    if (!window_->RemoveCard(this)) {
      MessageBox(this, QStringLiteral("Internal error (954427)"));
      return;
    }
    hide();
    deleteLater();
    return;
  }
  Page::mousePressEvent(e);
}

}  // namespace kovra
