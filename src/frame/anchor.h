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

// The combinations the windows use.
constexpr int32_t kAnchorFill = ANCHOR_TOP | ANCHOR_RIGHT | ANCHOR_BOTTOM | ANCHOR_LEFT;  // grows both ways
constexpr int32_t kAnchorAcross = ANCHOR_RIGHT | ANCHOR_LEFT;                           // grows in width
constexpr int32_t kAnchorBottomLeft = ANCHOR_BOTTOM | ANCHOR_LEFT;                      // follows the bottom
constexpr int32_t kAnchorBottomRight = ANCHOR_RIGHT | ANCHOR_BOTTOM;                    // follows the corner
constexpr int32_t kAnchorBottomAcross = ANCHOR_RIGHT | ANCHOR_BOTTOM | ANCHOR_LEFT;     // bottom, full width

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
