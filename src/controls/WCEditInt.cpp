/*
 * Steps one number of a date text in place, and lets a picker dialog replace the whole text. A
 * left click records a character index; the spin buttons pass it with the text to StepDateGroup,
 * which finds the number around it, and the result is written back with the caret restored. The
 * child buttons are made on first showing and laid out again at each resize. Dates live only as
 * the field's text, so every step parses it afresh.
 */
#include "controls/WCEditInt.h"

#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "frame/Cp1251Guard.h"
#include "frame/Seams.h"
#include "frame/UiText.h"
#include "controls/CButtonArrow.h"
#include "controls/CWDate.h"
#include "controls/CWDateInterval.h"

namespace kovra {
namespace {

constexpr int kGroups = 6;
constexpr int kSpinId = 100, kArrowId = 101;

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsBlank(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// A "%d" at pos: blanks, a sign, digits. nullopt when there is none or it
// does not fit in 32 bits.
std::optional<int64_t> ReadInt(const QString& text, int pos) {
  const int n = text.size();
  while (pos < n && IsBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < n && (text[pos] == u'+' || text[pos] == u'-')) negative = text[pos++] == u'-';
  if (pos >= n || !IsDigit(text[pos])) return std::nullopt;
  int64_t v = 0;
  for (; pos < n && IsDigit(text[pos]); ++pos) {
    v = v * 10 + (text[pos].unicode() - u'0');
    // Checked after each digit, so v stays far below the 64-bit limit however long the text is.
    // 2147483648 passes here because it may carry a minus sign; the check after the loop rejects
    // it when positive.
    if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  v = negative ? -v : v;
  if (v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return v;
}

struct Range {
  int lo, hi;
};
// Day, month, year, then the second date's.
constexpr Range kRanges[kGroups] = {{1, 31}, {1, 12}, {1900, 2999}, {1, 31}, {1, 12}, {1900, 2999}};

}  // namespace

QString StepDateGroup(const QString& text, int& caret, int step) {
  const int n = text.size();
  if (caret < 0 || caret > n) return text;
  caret = std::min(caret, n - 1);
  int start = 0;
  for (int group = 0; group < kGroups; ++group) {
    int end = start;
    while (end < n && !IsDigit(text[end])) ++end;
    while (end < n && IsDigit(text[end])) ++end;
    // The end is included, so a caret on the separator after a number belongs to that number: in
    // "5.3.2012" index 1 steps the day, index 2 the month.
    if (start <= caret && caret <= end) {
      auto value = ReadInt(text, start);
      if (!value || *value < 1) return text;
      const Range r = kRanges[group];
      // A value already outside the range jumps to the nearest limit: year 12 stepped up gives
      // 1900, while day 31 stepped up stays 31. Days are not checked against the month.
      QString digits = QString::number(std::clamp<int64_t>(*value + step, r.lo, r.hi));
      // A shorter number keeps the group's width, so what follows stays put.
      if (digits.size() < end - start) digits = digits.leftJustified(end - start, u' ');
      return text.left(start) + digits + text.mid(end);
    }
    // Skips one separator, so in "1.1.2000-31.12.2001" the dash is not read as the sign of 31.
    start = end + 1;
  }
  return text;
}

WCEditInt::WCEditInt(QWidget* parent, int mode_) : QLineEdit(parent), mode(mode_) {
  GuardCp1251(this);
}

void WCEditInt::Step(int step) {
  if (isReadOnly()) return;
  const QString before = text();
  int caret = caretIndex;
  // The text may have become shorter since the click that set the index; such a stale index does
  // nothing.
  if (caret < 0 || caret > before.size()) return;
  const QString after = StepDateGroup(before, caret, step);
  // An empty text brings caret back as -1, which must not replace the stored index, or later steps
  // would stop at the check above until the next click.
  if (caret >= 0) caretIndex = caret;
  setText(after);
  if (caret >= 0) setCursorPosition(caret);  // also scrolls the caret into view
}

void WCEditInt::OnArrow() {
  if (isReadOnly()) return;
  const std::string current = ToCpOrEmpty(text());
  if (mode == kDate) {
    CWDate picker(window(), current);
    if (RunModal(picker) == QDialog::Accepted) setText(QString::fromStdString(picker.date.Text()));
    else clear();
  } else if (mode == kInterval) {
    CWDateInterval picker(window(), current);
    if (RunModal(picker) == QDialog::Accepted)
      setText(QString::fromStdString(picker.from.Text() + "-" + picker.to.Text()));
    else clear();
  }
}

void WCEditInt::showEvent(QShowEvent* e) {
  QLineEdit::showEvent(e);
  // A field can be shown many times; the test keeps one set of children. resizeEvent tests the
  // same pointer because a resize can arrive before the first showing.
  if (!spin) CreateChildren();
}

void WCEditInt::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  if (spin) PlaceChildren();
}

void WCEditInt::mousePressEvent(QMouseEvent* e) {
  QLineEdit::mousePressEvent(e);
  if (e->button() == Qt::LeftButton) caretIndex = cursorPositionAt(e->position().toPoint());
}

void WCEditInt::CreateChildren() {
  spin = new QWidget(this);
  spin->setProperty("kovraId", kSpinId);
  spin->setCursor(Qt::ArrowCursor);
  auto makeHalf = [this](Qt::ArrowType arrow, int step) {
    auto* b = new QToolButton(spin);
    b->setArrowType(arrow);
    b->setAutoRepeat(true);  // held down, it keeps stepping
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, [this, step] { Step(step); });
    return b;
  };
  spinUp_ = makeHalf(Qt::UpArrow, +1);
  spinDown_ = makeHalf(Qt::DownArrow, -1);

  arrowButton = new CButtonArrow(this);
  arrowButton->setProperty("kovraId", kArrowId);
  arrowButton->setCursor(Qt::ArrowCursor);
  arrowButton->setFocusPolicy(Qt::NoFocus);
  connect(arrowButton, &CButtonArrow::clicked, this, [this] { OnArrow(); });

  PlaceChildren();
  // Children added while the parent is being shown stay hidden unless shown explicitly. The two
  // halves appear along with the spin.
  spin->show();
  arrowButton->show();
}

// The spin is two thirds of the height wide at the right end, inside the
// frame; the arrow as wide, left of it. The text keeps clear of both.
void WCEditInt::PlaceChildren() {
  const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  const QRect r = rect().adjusted(fw, fw, -fw, -fw);
  // rr and b lie one past the last pixel, unlike QRect::right() and bottom(), so plain differences
  // give widths and heights.
  const int l = r.x(), t = r.y(), rr = r.x() + r.width(), b = r.y() + r.height();
  const int s = std::max(rr + (t - b) * 2 / 3, l);
  // In a narrow field the arrow shrinks before the spin does. With l = 2, rr = 22 and a height of
  // 24, s is 22 - 16 = 6 and a would be -10, so it is held at 2: the spin gets 16 pixels, the
  // arrow 4, the text none.
  const int a = std::max(2 * s - rr, l);
  spin->setGeometry(s, t, rr - s, b - t);
  const int half = (b - t) / 2;
  // With an odd height the lower button takes the extra pixel.
  spinUp_->setGeometry(0, 0, rr - s, half);
  spinDown_->setGeometry(0, half, rr - s, b - t - half);
  arrowButton->setGeometry(a, t, s - a, b - t);
  textArea = QRect(l, t, a - l, b - t);
  setTextMargins(0, 0, rr - a, 0);
}

QWidget* MakeDateField(QWidget* parent, const ControlSpec&) {
  return new WCEditInt(parent, WCEditInt::kDate);
}

QWidget* MakeIntervalField(QWidget* parent, const ControlSpec&) {
  return new WCEditInt(parent, WCEditInt::kInterval);
}

}  // namespace kovra
