#pragma once
// The month calendar behind the date pickers: a date triple, the actions of
// its buttons and the day grid they draw. One instance per calendar; the
// interval picker holds two.
#include <cstdint>
#include <string>
#include <string_view>

namespace kovra {

class Calendar {
 public:
  static constexpr int kMinYear = 1900, kMaxYear = 2999;
  static constexpr int kCells = 42;  // 6 rows of 7 days, Monday first
  static constexpr size_t kMaxTypedText = 511;

  Calendar() = default;
  Calendar(int32_t year, int32_t month, int32_t day) : year_(year), month_(month), day_(day) {}

  int32_t year() const { return year_; }
  int32_t month() const { return month_; }
  int32_t day() const { return day_; }
  void Set(int32_t year, int32_t month, int32_t day) { year_ = year, month_ = month, day_ = day; }

  // Brings the year into 1900–2999, the month into 1–12 and the day into
  // 1–31. The day is not cut to the month's length. Run before every
  // redraw of the grid.
  void Limit();

  // "%d.%d.%d" of day, month, year, no leading zeros.
  std::string Text() const;

  // Column of the first of the month: Monday 0 … Sunday 6 (Gregorian).
  int Offset() const;
  // Days in the month; February has 29 in leap years.
  int MonthLength() const;
  // Day shown in grid cell 0 … 41 (row by row), 0 when the cell is hidden.
  int CellDay(int cell) const;

  // Button actions; each ends with Limit(), as the redraw that follows it.
  void PickMonth(int month);
  void PickDay(int day);
  void PickCentury(int century);   // 19 or 20
  void PickTens(int digit);        // 0 … 9
  void PickUnits(int digit);       // 0 … 9
  void PickCell(int number);       // 1 … 42, row by row from the top left
  void PickToday();                // the local clock; 0s when it cannot be read

  // Typing in the calendar's text field: day, month and year are the first
  // three numbers, any non-digits between them. A number that cannot be read
  // leaves its part as it was. Not limited, so the field is not rewritten
  // under the user's hands.
  void ReadTyped(std::string_view text);

 private:
  int32_t year_ = 1960, month_ = 1, day_ = 1;
};

// The date picker's initial text: "d.m.y", "d m y" or "d-m-y", the first
// form that gives all three numbers; numbers read by a form that stopped
// early stay.
Calendar CalendarFromDateText(std::string_view text);

// The interval picker's initial text: "[", "]", "-" and "." count as
// blanks; up to six numbers fill From day, month, year, then To.
void CalendarsFromIntervalText(std::string_view text, Calendar& from, Calendar& to);

// Window titles, UTF-8: "Дата (d.m.y)" and "[from - to]".
std::string DateDialogTitle(const Calendar& date);
std::string IntervalDialogTitle(const std::string& fromText, const std::string& toText);

}  // namespace kovra
