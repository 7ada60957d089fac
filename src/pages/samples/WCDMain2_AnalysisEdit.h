#pragma once
#include "frame/Windows.h"

namespace kovra {

// Page of the main window; its controls arrive with its own issue.
class WCDMain2_AnalysisEdit : public Page {
 public:
  explicit WCDMain2_AnalysisEdit(QWidget* parent);
};

}  // namespace kovra
