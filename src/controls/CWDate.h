#pragma once
// The date picker: a month calendar of buttons over a text field. The
// families of calendar controls and their behaviour are shared with the
// interval picker, which shows two calendars side by side.
#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

#include "frame/Windows.h"
#include "controls/calendar.h"

namespace kovra {

// Ids of one calendar's controls in a picker template.
struct CalendarIds {
  int weekday;     // 7 header buttons, Monday first
  int grid;        // 42 day cells, row by row
  int dayNumber;   // 31 buttons "1" … "31"
  int january;     // the first month button …
  int february;    // … and the eleven that follow it
  int century;     // "19", "20"
  int tens, units; // 10 digit buttons each
  int text, today;
};

// Top-left corners of one calendar's families, in dialog units.
struct CalendarLayout {
  CalendarIds ids;
  int weekdayX, weekdayY;     // the grid shares the header's columns
  std::array<int, 6> gridY;
  std::array<int, 4> dayNumberX;
  int dayNumberY;
  int monthX, monthY;
  int centuryX, centuryY;
  int tensX, unitsX, digitY;
  int textX, textY, todayX, todayY;
};

namespace calendar_template {

constexpr int kWeekdays = 7, kDayNumbers = 31, kMonths = 12, kDigits = 10;
constexpr int kControls = kWeekdays + Calendar::kCells + kDayNumbers + kMonths + 2 + 2 * kDigits + 2;
constexpr int kButtonW = 16, kButtonH = 12;

inline constexpr const char* kWeekdayNames[kWeekdays] = {"П", "Вт", "Ср", "Ч", "П", "Сб", "Вс"};
inline constexpr const char* kMonthNames[kMonths] = {
    "1. Январь", "2. Февраль", "3. Март", "4. Апрель", "5. Май", "6. Июнь",
    "7. Июль", "8. Август", "9. Сентябрь", "10.Октябрь", "11.Ноябрь", "12.Декабрь"};
// "0" … "31", the captions of the day numbers and the digits.
inline constexpr auto kNumbers = [] {
  std::array<std::array<char, 3>, 32> t{};
  for (int i = 0; i < 32; ++i) {
    if (i >= 10) t[i][0] = static_cast<char>('0' + i / 10);
    t[i][i >= 10 ? 1 : 0] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// The controls of one calendar, family by family.
constexpr std::array<ControlSpec, kControls> Controls(const CalendarLayout& l) {
  std::array<ControlSpec, kControls> out{};
  int n = 0;
  auto button = [&](int id, const char* text, int x, int y, unsigned style = kNone, int w = kButtonW) {
    out[n++] = ControlSpec{id, Kind::Button, text, {x, y, w, kButtonH}, kNoAnchor, style};
  };
  for (int c = 0; c < kWeekdays; ++c)
    button(l.ids.weekday + c, kWeekdayNames[c], l.weekdayX + kButtonW * c, l.weekdayY, kFlat | kDisabled);
  for (int cell = 0; cell < Calendar::kCells; ++cell)
    button(l.ids.grid + cell, "", l.weekdayX + kButtonW * (cell % 7), l.gridY[cell / 7]);
  for (int d = 1; d <= kDayNumbers; ++d)
    button(l.ids.dayNumber + d - 1, kNumbers[d].data(), l.dayNumberX[(d - 1) / 10],
           l.dayNumberY + 12 * ((d - 1) % 10));
  for (int m = 0; m < kMonths; ++m)
    button(m == 0 ? l.ids.january : l.ids.february + m - 1, kMonthNames[m], l.monthX, l.monthY + 13 * m,
           kAlignLeft, 56);
  for (int c = 0; c < 2; ++c)
    button(l.ids.century + c, c == 0 ? "19" : "20", l.centuryX, l.centuryY + 12 * c, kAlignRight);
  for (int k = 0; k < kDigits; ++k) {
    button(l.ids.tens + k, kNumbers[k].data(), l.tensX, l.digitY + 12 * k);
    button(l.ids.units + k, kNumbers[k].data(), l.unitsX, l.digitY + 12 * k);
  }
  out[n++] = ControlSpec{l.ids.text, Kind::Edit, "", {l.textX, l.textY, 71, 14}};
  out[n++] = ControlSpec{l.ids.today, Kind::Button, "<<< Сегодня", {l.todayX, l.todayY, 87, 14}};
  return out;
}

template <size_t... N>
constexpr auto Join(const std::array<ControlSpec, N>&... parts) {
  std::array<ControlSpec, (N + ...)> out{};
  size_t n = 0;
  ((std::copy(parts.begin(), parts.end(), out.begin() + n), n += N), ...);
  return out;
}

}  // namespace calendar_template

// One calendar of a picker: its controls in the dialog's frame and the date
// they show. Buttons change the date and redraw; typing reads the field
// without redrawing. `titleChanged` runs whenever the date's text may have
// changed (the dialog rewrites its title).
class CalendarPanel {
 public:
  enum class Pick { Month, DayNumber, Century, Tens, Units, Cell };

  CalendarPanel(WindowFrame& ui, const CalendarIds& ids, Calendar& date, bool& busy,
                std::function<void()> titleChanged);
  CalendarPanel(const CalendarPanel&) = delete;
  CalendarPanel& operator=(const CalendarPanel&) = delete;

  // Limits the date, writes the field and the grid, then the title.
  void Refresh();
  void OnPick(Pick family, int value);
  void OnToday();
  void OnTyped();

  const CalendarIds& ids() const { return ids_; }

 private:
  WindowFrame& ui_;
  const CalendarIds& ids_;
  Calendar& date_;
  bool& busy_;
  std::function<void()> titleChanged_;
};

class CWDate : public Dialog {
  Q_OBJECT
 public:
  // text: the field's text, cp1251 ("d.m.y", "d m y" or "d-m-y").
  CWDate(QWidget* parent, std::string_view text);

  Calendar date;      // the picked date after OK, as held
  bool busy = false;  // set while the dialog rewrites its own field

  static const CalendarIds kIds;

  void OnOK();

 private:
  void UpdateTitle();
  CalendarPanel panel_;
};

}  // namespace kovra
