#pragma once
// How the pages' scroll bars move a first-row position: a line by one, a
// page by ten, the top and bottom requests by five, the thumb to where it
// is; always within lo … hi.
#include "frame/scroll_action.h"

namespace kovra {

int NextScrollPosition(int current, ScrollAction action, int thumb, int lo, int hi);

}  // namespace kovra
