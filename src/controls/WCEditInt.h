#pragma once
// The date field of every page: free text with two small children at its
// right end, a spin that steps the day, month or year under the caret and an
// arrow that opens the date or interval picker.
#include <QLineEdit>
#include <QString>


#include "frame/WindowFrame.h"

class QToolButton;

namespace kovra {

class CButtonArrow;

// The text after stepping by `step` the group (day, month, year, day, month,
// year: each a run of non-digits, then digits) that holds index `caret`.
// The value is kept to its range and the group padded with blanks to its
// former length; a group that does not read as a number of at least 1, or
// no group under the caret, leaves the text as it was; so does a caret
// outside the text. `caret` is brought to the last character.
QString StepDateGroup(const QString& text, int& caret, int step);

class WCEditInt : public QLineEdit {
  Q_OBJECT
 public:
  enum Mode { kDate = 1, kInterval = 2 };

  explicit WCEditInt(QWidget* parent = nullptr, int mode = kDate);

  int mode;                       // kDate or kInterval, set by the page
  QWidget* spin = nullptr;        // id 100: up and down buttons, made when first shown
  CButtonArrow* arrowButton = nullptr;  // id 101, made when first shown
  QRect textArea;                 // where the text is drawn, left of the children
  int caretIndex = 0;             // character index of the last left click; 0 before it

  // Spin up (+1) or down (-1): steps the group under the last click (the
  // first group, the day, before the field was ever clicked: the keyboard
  // caret does not choose the group).
  void Step(int step);
  // The arrow: runs the picker of the mode on the text. OK writes the picked
  // date or interval, Cancel empties the field. A read-only field neither
  // steps nor opens its picker.
  void OnArrow();

  QToolButton* spinUp() const { return spinUp_; }
  QToolButton* spinDown() const { return spinDown_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void CreateChildren();
  void PlaceChildren();

  QToolButton* spinUp_ = nullptr;
  QToolButton* spinDown_ = nullptr;
};

// Factories for templates: a date field and an interval field.
QWidget* MakeDateField(QWidget* parent, const ControlSpec& control);
QWidget* MakeIntervalField(QWidget* parent, const ControlSpec& control);

}  // namespace kovra
