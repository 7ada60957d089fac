#include "controls/calendar.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <optional>

#include "config/numbers.h"
#include "controls/date_text.h"

namespace kovra {
namespace {

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of the first of a month in the proleptic Gregorian
// calendar; any month number is carried into the year.
int64_t DaysOfFirst(int64_t year, int64_t month) {
  year += FloorDiv(month - 1, 12);
  month -= 12 * FloorDiv(month - 1, 12);
  // Counted from March, so that the leap day ends a year.
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int32_t Clamp(int64_t v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi));
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A "%d" at pos: blanks, a sign, digits. Advances pos past the number; a
// number outside 32 bits counts as unreadable.
std::optional<int32_t> ScanInt(std::string_view text, size_t& pos) {
  size_t used = 0;
  auto v = ParseInt(text.substr(std::min(pos, text.size())), &used);
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  pos += used;
  return static_cast<int32_t>(*v);
}

// Three numbers separated by sep; a blank separator needs at least one
// blank, so that "5-3-2012" is left to the dash form instead of reading as
// 5, -3, -2012. Stores what it reads; returns how many.
int ScanThree(std::string_view text, char sep, int32_t* out[3]) {
  size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (sep == ' ') {
        if (pos >= text.size() || !IsSpace(text[pos])) return k;
        while (pos < text.size() && IsSpace(text[pos])) ++pos;
      } else {
        if (pos >= text.size() || text[pos] != sep) return k;
        ++pos;
      }
    }
    auto v = ScanInt(text, pos);
    if (!v) return k;
    *out[k] = *v;
  }
  return 3;
}

}  // namespace

void Calendar::Limit() {
  year_ = std::clamp(year_, kMinYear, kMaxYear);
  month_ = std::clamp(month_, 1, 12);
  day_ = std::clamp(day_, 1, 31);
}

std::string Calendar::Text() const { return DateText(day_, month_, year_); }

int Calendar::Offset() const {
  // 1970-01-01 was a Thursday, column 3.
  const int64_t days = DaysOfFirst(year_, month_);
  return static_cast<int>(days + 3 - 7 * FloorDiv(days + 3, 7));
}

int Calendar::MonthLength() const {
  return static_cast<int>(DaysOfFirst(year_, int64_t{month_} + 1) - DaysOfFirst(year_, month_));
}

int Calendar::CellDay(int cell) const {
  const int64_t d = int64_t{cell} - Offset() + 1;
  return d >= 1 && d <= MonthLength() ? static_cast<int>(d) : 0;
}

void Calendar::PickMonth(int month) {
  month_ = month;
  Limit();
}

void Calendar::PickDay(int day) {
  day_ = day;
  Limit();
}

void Calendar::PickCentury(int century) {
  year_ = Clamp(int64_t{year_} % 100 + int64_t{century} * 100, kMinYear, kMaxYear);
  Limit();
}

void Calendar::PickTens(int digit) {
  const int64_t y = year_;
  year_ = Clamp(y - (y % 100) / 10 * 10 + 10 * int64_t{digit}, kMinYear, kMaxYear);
  Limit();
}

void Calendar::PickUnits(int digit) {
  const int64_t y = year_;
  year_ = Clamp(y - y % 10 + digit, kMinYear, kMaxYear);
  Limit();
}

void Calendar::PickCell(int number) {
  day_ = Clamp(int64_t{number} - Offset(), 1, 31);
  Limit();
}

void Calendar::PickToday() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (now != static_cast<std::time_t>(-1) && localtime_r(&now, &tm)) {
    Set(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  } else {
    Set(0, 0, 0);
  }
  Limit();
}

void Calendar::ReadTyped(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kMaxTypedText));
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  int32_t* parts[3] = {&day_, &month_, &year_};
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      // The cursor stays where the previous number began: its digits are
      // skipped, then everything up to the next digit.
      while (pos < text.size() && IsDigit(text[pos])) ++pos;
      while (pos < text.size() && !IsDigit(text[pos])) ++pos;
    }
    size_t at = pos;
    if (auto v = ScanInt(text, at)) *parts[k] = *v;
  }
}

Calendar CalendarFromDateText(std::string_view text) {
  Calendar c;
  int32_t day = c.day(), month = c.month(), year = c.year();
  int32_t* parts[3] = {&day, &month, &year};
  for (char sep : {'.', ' ', '-'})
    if (ScanThree(text, sep, parts) == 3) break;
  c.Set(year, month, day);
  return c;
}

void CalendarsFromIntervalText(std::string_view text, Calendar& from, Calendar& to) {
  std::string copy(text);
  for (char& ch : copy)
    if (ch == '[' || ch == ']' || ch == '-' || ch == '.') ch = ' ';
  int32_t v[6] = {from.day(), from.month(), from.year(), to.day(), to.month(), to.year()};
  size_t pos = 0;
  for (int32_t& part : v) {
    auto n = ScanInt(copy, pos);
    if (!n) break;
    part = *n;
  }
  from.Set(v[2], v[1], v[0]);
  to.Set(v[5], v[4], v[3]);
}

std::string DateDialogTitle(const Calendar& date) { return "Дата (" + date.Text() + ")"; }

std::string IntervalDialogTitle(const std::string& fromText, const std::string& toText) {
  return "[" + fromText + " - " + toText + "]";
}

}  // namespace kovra
