#pragma once
// The "Параметры" tab: choosing the common font of the sample cards.
#include <string>

#include "app/Windows.h"

namespace kovra {

class WCDMain;

class WCDMain_Parameters : public Page {
  Q_OBJECT
 public:
  WCDMain_Parameters(QWidget* parent, WCDMain* main);
  void OnCommonFont();

 private:
  WCDMain* main_;
};

// Where the common font is kept in a data folder.
std::string CommonFontPath(const std::string& dataFolder);

}  // namespace kovra
