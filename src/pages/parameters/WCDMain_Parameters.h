#pragma once
// The "Параметры" tab: choosing the common font of the sample cards.
#include <string>

#include "config/font_record.h"
#include "frame/Windows.h"

namespace kovra {

class WCDMain_Parameters : public Page {
  Q_OBJECT
 public:
  // commonFont: the main window's, the base of the chosen font's record.
  WCDMain_Parameters(QWidget* parent, const FontRecord& commonFont);
  void OnCommonFont();

 private:
  const FontRecord& commonFont_;
};

// Where the common font is kept in a data folder.
std::string CommonFontPath(const std::string& dataFolder);

}  // namespace kovra
