/*
 * Integer arithmetic that turns dialog units into pixels.
 */
#include "frame/dialog_units.h"

namespace kovra {

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t p = int64_t{a} * b;
  const int64_t q = c < 0 ? -int64_t{c} : c;
  const int64_t n = p < 0 ? -p : p;
  // Rounding works on magnitudes and the sign returns afterwards: -7 × 1 ÷ 2 gives (7 + 1) / 2 =
  // 4, then -4.
  int64_t r = (n + q / 2) / q;
  if ((p < 0) != (c < 0)) r = -r;
  return static_cast<int32_t>(r);
}

int32_t AverageCharWidth(int32_t widthOfLetters) { return (widthOfLetters / 26 + 1) / 2; }

PixelEdges DialogRectToPixels(int32_t x, int32_t y, int32_t w, int32_t h, int32_t baseX, int32_t baseY) {
  return {MulDiv(x, baseX, 4), MulDiv(y, baseY, 8), MulDiv(x + w, baseX, 4), MulDiv(y + h, baseY, 8)};
}

}  // namespace kovra
