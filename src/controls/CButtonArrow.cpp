#include "controls/CButtonArrow.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace kovra {
namespace {

// The pixels of a Windows line from a towards b, b itself left out: one
// pixel per step of the longer axis, the other coordinate rounded at whole
// coordinates (Qt would sample at pixel centres and land one pixel off).
std::vector<QPoint> LinePixels(QPoint a, QPoint b) {
  const int dx = b.x() - a.x(), dy = b.y() - a.y();
  const int n = std::max(std::abs(dx), std::abs(dy));
  std::vector<QPoint> pixels;
  auto step = [n](int i, int d) {
    const int m = (2 * i * std::abs(d) + n) / (2 * n);
    return d < 0 ? -m : m;
  };
  for (int i = 0; i < n; ++i) pixels.emplace_back(a.x() + step(i, dx), a.y() + step(i, dy));
  return pixels;
}

// A filled convex polygon with its outline, as Windows' Polygon draws it
// with a pen and a brush of the same colour.
void FillConvexPolygon(QPainter& p, const std::vector<QPoint>& corners, const QColor& color) {
  std::map<int, std::pair<int, int>> spans;  // row -> leftmost, rightmost
  for (size_t i = 0; i < corners.size(); ++i) {
    for (const QPoint& px : LinePixels(corners[i], corners[(i + 1) % corners.size()])) {
      auto [it, fresh] = spans.try_emplace(px.y(), px.x(), px.x());
      if (!fresh) {
        it->second.first = std::min(it->second.first, px.x());
        it->second.second = std::max(it->second.second, px.x());
      }
    }
  }
  for (const auto& [y, span] : spans)
    p.fillRect(QRect(span.first, y, span.second - span.first + 1, 1), color);
}

void DrawLine(QPainter& p, QPoint a, QPoint b, const QColor& color) {
  for (const QPoint& px : LinePixels(a, b)) p.fillRect(QRect(px, QSize(1, 1)), color);
}

}  // namespace

CButtonArrow::CButtonArrow(QWidget* parent) : QPushButton(parent) {}

void CButtonArrow::paintEvent(QPaintEvent*) {
  // Windows rectangle: right and bottom lie just outside the button.
  const int left = 0, top = 0, right = width(), bottom = height();
  const int tipX = (left + right) / 2 + 2;

  QPainter p(this);
  p.fillRect(QRect(left, top, right - left, bottom - top), QColor(200, 200, 200));
  FillConvexPolygon(p, {{left + 3, top + 5}, {right + 1, top + 5}, {tipX, bottom - 5}},
                    QColor(100, 100, 100));
  const QColor light(150, 150, 150);
  DrawLine(p, {right + 1, top + 6}, {tipX, bottom - 4}, light);
  DrawLine(p, {right + 1, top + 7}, {tipX, bottom - 3}, light);
}

}  // namespace kovra
