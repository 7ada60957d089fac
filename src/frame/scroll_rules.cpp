/*
 * Turns a scroll request into the next position, computed freely and limited once at the end.
 */
#include "frame/scroll_rules.h"

#include <algorithm>

namespace kovra {

int NextScrollPosition(int current, ScrollAction action, int thumb, int lo, int hi) {
  int pos = current;
  switch (action) {
    case ScrollAction::LineUp: pos -= 1; break;
    case ScrollAction::LineDown: pos += 1; break;
    case ScrollAction::PageUp: pos -= 10; break;
    case ScrollAction::PageDown: pos += 10; break;
    case ScrollAction::Top: pos -= 5; break;
    case ScrollAction::Bottom: pos += 5; break;
    case ScrollAction::Thumb: pos = thumb; break;
  }
  // From 3, PageUp gives -7, which becomes 0 when lo is 0; lo must not exceed hi.
  return std::clamp(pos, lo, hi);
}

}  // namespace kovra
