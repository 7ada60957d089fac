#pragma once
#include "frame/Windows.h"

namespace kovra {

// Page of the main window; its controls arrive with its own issue.
class WCDMain_Patients : public Page {
 public:
  explicit WCDMain_Patients(QWidget* parent);
};

}  // namespace kovra
