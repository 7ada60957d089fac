#include <gtest/gtest.h>

#include "frame/anchor.h"

namespace kovra {
namespace {

ControlAnchor Entry(int32_t flags, WinRect c, WinRect parent) {
  return ControlAnchor{c.left, c.top, c.right, c.bottom, parent.left, parent.top, parent.right, parent.bottom, 7, flags};
}

TEST(AnchoredRect, FollowsItsFlags) {
  const WinRect parent{0, 0, 300, 200}, control{50, 40, 150, 60};
  struct Case {
    int32_t flags;
    WinRect newParent;
    WinRect expected;
  } cases[] = {
      // 6: follows the bottom-right corner without changing size.
      {ANCHOR_RIGHT | ANCHOR_BOTTOM, {0, 0, 280, 180}, {30, 20, 130, 40}},
      // 10: stretches horizontally; the vertical position stays.
      {ANCHOR_RIGHT | ANCHOR_LEFT, {0, 0, 400, 300}, {50, 40, 250, 60}},
      // 15: stretches both ways.
      {15, {0, 0, 400, 300}, {50, 40, 250, 160}},
      // 9: fixed.
      {ANCHOR_TOP | ANCHOR_LEFT, {0, 0, 400, 300}, {50, 40, 150, 60}},
      // 12: keeps its left, follows the bottom.
      {ANCHOR_BOTTOM | ANCHOR_LEFT, {0, 0, 400, 300}, {50, 140, 150, 160}},
      // 3: follows the right edge, keeps its top.
      {ANCHOR_TOP | ANCHOR_RIGHT, {0, 0, 400, 300}, {150, 40, 250, 60}},
      // 0: proportional: (500 - 100) * 50 / 200 = 100; vertically (300 - 20) * 40 / 180 = 62.
      {0, {0, 0, 500, 300}, {100, 62, 200, 82}},
      // Proportional results below 10 become 10.
      {0, {0, 0, 110, 30}, {10, 10, 110, 30}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AnchoredRect(Entry(c.flags, control, parent), c.newParent), c.expected) << "flags " << c.flags;
}

}  // namespace
}  // namespace kovra
