#pragma once
#include "frame/Windows.h"

namespace kovra {

// Page of the main window; its controls arrive with its own issue.
class WCDMain2_SamplesSearch : public Page {
 public:
  explicit WCDMain2_SamplesSearch(QWidget* parent);
};

}  // namespace kovra
