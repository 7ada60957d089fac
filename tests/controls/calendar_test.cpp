/*
 * Tests date arithmetic and parsing without a window. Text is read into day, month and year as
 * written, out-of-range numbers included; Limit() then brings them into days 1 to 31, months 1 to
 * 12 and years 1900 to 2999. Opening texts fall back to 1.1.1960 for parts they lack, while
 * ReadTyped() keeps the parts of the date already held. Month grids are compared cell by cell,
 * with 0 for an empty cell.
 */
#include "controls/calendar.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>
#include <vector>

namespace kovra {
namespace {

std::vector<int> Shown(const Calendar& c) {
  std::vector<int> days;
  for (int i = 0; i < Calendar::kCells; ++i) days.push_back(c.CellDay(i));
  return days;
}

TEST(Calendar, GridOfAMonth) {
  struct Case { int year, month, offset, length; } cases[] = {
      {2012, 3, 3, 31},   // Thursday: three empty cells
      {1900, 2, 3, 28}, {2000, 2, 1, 29}, {2012, 2, 2, 29}, {2100, 2, 0, 28},
      {2012, 4, 6, 30},   // Sunday: the last column
      {2012, 10, 0, 31},  // Monday: the first cell
      {1960, 1, 4, 31}, {2999, 12, 6, 31},
  };
  for (auto& c : cases) {
    Calendar cal(c.year, c.month, 1);
    EXPECT_EQ(cal.Offset(), c.offset) << c.year << "-" << c.month;
    EXPECT_EQ(cal.MonthLength(), c.length) << c.year << "-" << c.month;
    std::vector<int> expected(Calendar::kCells, 0);
    // Day d sits in cell offset + d - 1: March 2012 has offset 3, so day 1 is in cell 3 and day 31
    // in cell 33.
    for (int d = 1; d <= c.length; ++d) expected[c.offset + d - 1] = d;
    EXPECT_EQ(Shown(cal), expected) << c.year << "-" << c.month;
  }
}

TEST(Calendar, OpeningTextAndLimits) {
  struct Case { const char* text; int day, month, year; const char* shown; } cases[] = {
      {"5.3.2012", 5, 3, 2012, "5.3.2012"},
      {"", 1, 1, 1960, "1.1.1960"},
      {"1.1.1850", 1, 1, 1850, "1.1.1900"},
      {"31.12.3100", 31, 12, 3100, "31.12.2999"},
      {"0.13.2000", 0, 13, 2000, "1.12.2000"},
      {"40.-3.2000", 40, -3, 2000, "31.1.2000"},
      {"5 3 2012", 5, 3, 2012, "5.3.2012"},
      {"  5-3-2012", 5, 3, 2012, "5.3.2012"},
      {"7", 7, 1, 1960, "7.1.1960"},          // numbers read stay
      {"7 11", 7, 11, 1960, "7.11.1960"},
      {"5.3-2012", 5, 3, 1960, "5.3.1960"},
      {"5. 3.2012", 5, 3, 2012, "5.3.2012"},   // blanks before a number are skipped
      {"5 .3.2012", 5, 1, 1960, "5.1.1960"},   // "." must follow the number
      {"abc", 1, 1, 1960, "1.1.1960"},
      {"99999999999.1.2000", 1, 1, 1960, "1.1.1960"},  // too big to read
  };
  for (auto& c : cases) {
    // The parts are checked before Limit(), which would hide what was read: "40.-3.2000" must
    // first hold 40 and -3 and then become 31.1.2000.
    Calendar cal = CalendarFromDateText(c.text);
    EXPECT_EQ(cal.day(), c.day) << c.text;
    EXPECT_EQ(cal.month(), c.month) << c.text;
    EXPECT_EQ(cal.year(), c.year) << c.text;
    cal.Limit();
    EXPECT_EQ(cal.Text(), c.shown) << c.text;
  }
}

TEST(Calendar, IntervalOpeningText) {
  struct Case { const char* text; const char* from; const char* to; } cases[] = {
      {"[1.1.2000 - 31.12.2001]", "1.1.2000", "31.12.2001"},
      {"1.1.2000-31.12.2001", "1.1.2000", "31.12.2001"},
      {"5.6", "5.6.1960", "1.1.1960"},
      {"", "1.1.1960", "1.1.1960"},
      {"1.2.2003 x 4.5.2006", "1.2.2003", "1.1.1960"},
  };
  for (auto& c : cases) {
    Calendar from, to;
    // The two dates fall back separately: "5.6" gives From its day and month with the default
    // year, and leaves To entirely at 1.1.1960.
    CalendarsFromIntervalText(c.text, from, to);
    EXPECT_EQ(from.Text(), c.from) << c.text;
    EXPECT_EQ(to.Text(), c.to) << c.text;
  }
}

TEST(Calendar, Buttons) {
  Calendar c(1987, 6, 15);
  c.PickTens(5);
  EXPECT_EQ(c.year(), 1957);
  c.PickUnits(2);
  EXPECT_EQ(c.year(), 1952);
  // The argument is the year's first two digits: 1952 with 20 becomes 2052.
  c.PickCentury(20);
  EXPECT_EQ(c.year(), 2052);
  c.PickCentury(19);
  EXPECT_EQ(c.year(), 1952);

  c.PickDay(31);
  c.PickMonth(4);
  EXPECT_EQ(c.Text(), "31.4.1952");  // the day is kept
  EXPECT_EQ(c.MonthLength(), 30);

  Calendar m(2012, 3, 5);
  // PickCell() counts from 1 while CellDay() counts from 0. With offset 3, pressing 4 gives day 1
  // and pressing 34 gives 34 - 3 = 31.
  m.PickCell(4);  // the first shown cell
  EXPECT_EQ(m.Text(), "1.3.2012");
  m.PickCell(34);
  EXPECT_EQ(m.Text(), "31.3.2012");
  m.PickCell(1);  // an empty cell cannot be pressed; were it, the day stays valid
  EXPECT_EQ(m.day(), 1);

  // Today, read around the press so that a midnight in between cannot fail.
  auto today = [] {
    std::time_t now = std::time(nullptr);
    // localtime_r fills the caller's tm, whose years count from 1900 and months from 0; hence the
    // two additions below.
    std::tm tm{};
    localtime_r(&now, &tm);
    return Calendar(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).Text();
  };
  const std::string before = today();
  // Starts with all three parts out of range, so a part that PickToday() left alone would show.
  Calendar t(1850, 13, 40);
  t.PickToday();
  const std::string after = today();
  EXPECT_TRUE(t.Text() == before || t.Text() == after) << t.Text();
}

TEST(Calendar, TypedText) {
  struct Case { const char* text; int day, month, year; } cases[] = {
      {"7 11 2001", 7, 11, 2001},
      {"\t 7.11.2001 and more", 7, 11, 2001},
      {"7/11/2001", 7, 11, 2001},
      {"5.3.3100", 5, 3, 3100},   // not limited while typing
      {"12", 12, 6, 1987},        // missing numbers leave their parts
      {"", 15, 6, 1987},
      {"no numbers at all", 15, 6, 1987},
      {"-5.3.2012", -5, 5, 3},    // the cursor skips digits, not the sign
      {"99999999999 3 2012", 15, 3, 2012},
  };
  for (auto& c : cases) {
    // A fresh 15.6.1987 for each row shows which parts were kept: "99999999999 3 2012" leaves day
    // 15 but still reads month 3 and year 2012.
    Calendar cal(1987, 6, 15);
    cal.ReadTyped(c.text);
    EXPECT_EQ(cal.day(), c.day) << c.text;
    EXPECT_EQ(cal.month(), c.month) << c.text;
    EXPECT_EQ(cal.year(), c.year) << c.text;
  }
  Calendar cal;
  cal.ReadTyped("7 11 2001");
  EXPECT_EQ(DateDialogTitle(cal), "Дата (7.11.2001)");
  EXPECT_EQ(IntervalDialogTitle(cal.Text(), "1.1.1960"), "[7.11.2001 - 1.1.1960]");
}

TEST(Calendar, AnyTextIsSafe) {
  const std::string texts[] = {
      std::string(600, '9'), std::string(600, 'x'), std::string(300, '-') + "1",
      "2147483647 2147483647 2147483647", "-2147483648.-2147483648.-2147483648",
      "1.1." + std::string(600, '7'), std::string("\0\0\0", 3), "\xC0\xFF\x98 1 2 3",
  };
  for (const auto& text : texts) {
    Calendar c(1987, 6, 15);
    c.ReadTyped(text);
    // Whatever was typed, the grid and every button keep working.
    (void)c.Offset();
    (void)c.MonthLength();
    (void)Shown(c);
    c.PickTens(9);
    c.PickCell(42);
    // Typing again puts the unlimited numbers back, so the next button meets raw parts and not the
    // result of the previous press.
    c.ReadTyped(text);
    c.PickUnits(9);
    c.ReadTyped(text);
    c.PickCentury(20);
    EXPECT_GE(c.year(), 1900);
    EXPECT_LE(c.year(), 2999);

    Calendar d = CalendarFromDateText(text);
    d.Limit();
    EXPECT_GE(d.MonthLength(), 28);
    Calendar from, to;
    CalendarsFromIntervalText(text, from, to);
  }
  // Extreme parts from typing, then the grid of that "month".
  Calendar e;
  // These are the ends of the int range, where plain arithmetic such as month - 1 would overflow.
  e.ReadTyped("2147483647 -2147483648 2147483647");
  EXPECT_GE(e.Offset(), 0);
  EXPECT_LE(e.Offset(), 6);
  EXPECT_GE(e.MonthLength(), 28);
  e.PickTens(9);
  // The year 2147483647 must end at the upper limit, 2999, whose tens digit is already the 9 that
  // was pressed.
  EXPECT_EQ(e.year(), 2999);
}

}  // namespace
}  // namespace kovra
