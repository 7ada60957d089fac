/*
 * Computes where a control goes when its parent changes size, from the captured entry and the new
 * parent rectangle alone.
 */
#include "frame/anchor.h"

#include <algorithm>

namespace kovra {

WinRect AnchoredRect(const ControlAnchor& a, const WinRect& p) {
  const int32_t w = a.right - a.left, h = a.bottom - a.top;
  WinRect r;
  if (a.flags & ANCHOR_RIGHT) {
    r.right = a.right + (p.right - a.parentRight);
    r.left = (a.flags & ANCHOR_LEFT) ? a.left : r.right - w;
  } else if (a.flags & ANCHOR_LEFT) {
    r.left = a.left;
    r.right = a.right;
  } else {
    // Keep the position in proportion to the free space, never closer than
    // 10 to the parent's edge.
    int32_t d = std::max<int32_t>((a.parentRight - a.parentLeft) - w, 1);
    // A control 50 wide at left 30 in a parent 200 wide has d = 150; at 350 wide it moves to 300 *
    // 30 / 150 = 60.
    r.left = std::max<int32_t>(((p.right - p.left) - w) * a.left / d, 10);
    r.right = r.left + w;
  }
  r.top = a.top;
  r.bottom = a.bottom;
  if (!(a.flags & (ANCHOR_TOP | ANCHOR_RIGHT))) {
    int32_t d = std::max<int32_t>((a.parentBottom - a.parentTop) - h, 1);
    r.top = std::max<int32_t>(((p.bottom - p.top) - h) * a.top / d, 10);
    r.bottom = r.top + h;
  }
  if (a.flags & ANCHOR_BOTTOM) {
    // Comes last because BOTTOM with LEFT also passes the proportional branch, whose result must
    // be overwritten here.
    r.bottom = a.bottom + (p.bottom - a.parentBottom);
    r.top = (a.flags & ANCHOR_TOP) ? a.top : r.bottom - h;
  }
  return r;
}

}  // namespace kovra
