#pragma once
// The date-interval picker: a From and a To calendar side by side, with
// buttons that copy one into the other.
#include <string>
#include <string_view>

#include "controls/CWDate.h"

namespace kovra {

class CWDateInterval : public Dialog {
  Q_OBJECT
 public:
  // text: the field's text, cp1251; "[", "]", "-" and "." separate numbers.
  CWDateInterval(QWidget* parent, std::string_view text);

  Calendar from, to;          // the picked dates after OK, as held
  bool busy = false;          // shared by both calendars
  std::string fromText, toText;  // "d.m.y" of each date as last shown

  static const CalendarIds kFromIds, kToIds;
  enum : int { kCopyFromTo = 1018, kCopyToFrom = 1019 };

  void OnOK();
  void OnCopyFromTo();  // ">>"
  void OnCopyToFrom();  // "<<"

 private:
  void UpdateTitle();
  CalendarPanel fromPanel_, toPanel_;
};

}  // namespace kovra
