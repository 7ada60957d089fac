#pragma once
// Dialog units to pixels as the system maps dialog templates: each edge is
// multiplied by the base unit and divided with rounding, never truncated.
#include <cstdint>

namespace kovra {

// a × b ÷ c in 64 bits, rounded half away from zero; -1 when c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// The horizontal base unit: the average width of the 52 letters A–Z and
// a–z, rounded, from the width of all of them together.
int32_t AverageCharWidth(int32_t widthOfLetters);

struct PixelEdges {
  int32_t left, top, right, bottom;
};
// A template rectangle (x, y, width, height in dialog units) in pixels for the
// base units: x × baseX / 4 and y × baseY / 8, edge by edge.
PixelEdges DialogRectToPixels(int32_t x, int32_t y, int32_t w, int32_t h, int32_t baseX, int32_t baseY);

}  // namespace kovra
