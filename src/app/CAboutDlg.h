/*
 * A small dialog whose OK button closes it with an accepted result.
 */
#pragma once
#include "frame/Windows.h"

namespace kovra {

class CAboutDlg : public Dialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent);
  void OnOK() { accept(); }
};

}  // namespace kovra
