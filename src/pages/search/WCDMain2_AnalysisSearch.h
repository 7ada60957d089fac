#pragma once
#include "frame/Windows.h"

namespace kovra {

// Page of the main window; its controls arrive with its own issue.
class WCDMain2_AnalysisSearch : public Page {
 public:
  explicit WCDMain2_AnalysisSearch(QWidget* parent);
};

}  // namespace kovra
