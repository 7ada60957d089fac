#pragma once
// The drop-down arrow button of the date field: a grey face with a dark
// arrow pointing down and a light edge on its right side. A click is the
// ordinary clicked() of a push button.
#include <QPushButton>

namespace kovra {

class CButtonArrow : public QPushButton {
  Q_OBJECT

 public:
  explicit CButtonArrow(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kovra
