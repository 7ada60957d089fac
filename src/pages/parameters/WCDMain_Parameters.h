#pragma once
#include "app/Windows.h"

namespace kovra {

// Page of the main window; its controls arrive with its own issue.
class WCDMain_Parameters : public Page {
 public:
  explicit WCDMain_Parameters(QWidget* parent);
};

}  // namespace kovra
