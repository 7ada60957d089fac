#pragma once
// How a control follows its parent's size. Rectangles are as the system
// keeps them: right and bottom lie one past the last pixel.
#include <cstdint>

namespace kovra {

enum AnchorFlags : int32_t {
  ANCHOR_TOP = 1,
  ANCHOR_RIGHT = 2,
  ANCHOR_BOTTOM = 4,
  ANCHOR_LEFT = 8,
};

struct WinRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const WinRect&) const = default;
};

struct ControlAnchor {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t parentLeft = 0, parentTop = 0, parentRight = 0, parentBottom = 0;
  int32_t id = 0;  // 0: ignored
  int32_t flags = 0;
};

// Where the control goes for the new parent rectangle.
WinRect AnchoredRect(const ControlAnchor& a, const WinRect& parent);

}  // namespace kovra
