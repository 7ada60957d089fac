#pragma once
#include "app/Windows.h"

namespace kovra {

// Page of the main window; its controls arrive with its own issue.
class WCDMain_Users : public Page {
 public:
  explicit WCDMain_Users(QWidget* parent);
};

}  // namespace kovra
