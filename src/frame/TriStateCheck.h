#pragma once
// A three-state check box that cycles as the system's does when clicked:
// clear, checked, indeterminate, clear.
#include <QCheckBox>

namespace kovra {

class TriStateCheck : public QCheckBox {
  Q_OBJECT
 public:
  explicit TriStateCheck(const QString& text, QWidget* parent = nullptr);

 protected:
  void nextCheckState() override;
};

}  // namespace kovra
