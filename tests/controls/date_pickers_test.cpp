// The date and interval pickers, clicked through as a user would.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <ctime>
#include <memory>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame/Seams.h"
#include "config/cp1251.h"
#include "controls/CWDate.h"
#include "controls/CWDateInterval.h"
#include "support/UiTestEnv.h"


namespace kovra {
namespace {

using test::Click;

// Goes through Calendar::Text() so that the string has the pickers' own format, without leading
// zeros. Callers take it before and after a click, since midnight may fall in between.
std::string Today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return Calendar(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).Text();
}

// The grid as the user sees it: the caption of a shown cell, "" for a hidden one.
std::vector<QString> Grid(const WindowFrame& ui, const CalendarIds& ids) {
  std::vector<QString> cells;
  // A hidden cell counts as empty whatever caption it still carries, so the result can be compared
  // directly with Month(). This relies on the cell ids following ids.grid without gaps.
  for (int i = 0; i < Calendar::kCells; ++i)
    cells.push_back(ui.IsShown(ids.grid + i) ? ui.Caption(ids.grid + i) : QString());
  return cells;
}

// A month of `length` days beginning in column `offset`.
std::vector<QString> Month(int offset, int length) {
  // Starts with kCells empty strings, which stand for the hidden cells. With offset 3 and length
  // 31 the captions "1" to "31" land in cells 3 to 33. The index is not checked, so offset +
  // length must not exceed kCells.
  std::vector<QString> cells(Calendar::kCells);
  for (int d = 1; d <= length; ++d) cells[offset + d - 1] = QString::number(d);
  return cells;
}

QPushButton* Button(const WindowFrame& ui, int id) { return ui.Get<QPushButton>(id); }

// The seams state outlives a single test, so it is reset on both sides of one. A dialog recorded
// as unexpected fails the test at its end, even if the body passed.
class DatePickers : public ::testing::Test {
 protected:
  void SetUp() override { seams::Reset(); }
  void TearDown() override {
    // ADD_FAILURE records the failure and goes on, so several dialogs are each reported and the
    // Reset() below still runs.
    for (const QString& d : seams::UnexpectedModals()) ADD_FAILURE() << "unexpected dialog " << d.toStdString();
    seams::Reset();
  }
};

TEST_F(DatePickers, OpensOnTheFieldsDate) {
  struct Case { const char* text; const char* shown; int offset, length; } cases[] = {
      {"5.3.2012", "5.3.2012", 3, 31},   // 1 March 2012 is a Thursday
      {"", "1.1.1960", 4, 31},
      {"1.1.1850", "1.1.1900", 0, 31},
      {"31.12.3100", "31.12.2999", 6, 31},
      {"29 2 2000", "29.2.2000", 1, 29},
      {"1-2-1900", "1.2.1900", 3, 28},
      {"10.2.2012", "10.2.2012", 2, 29},
      {"7", "7.1.1960", 4, 31},  // numbers read stay, the rest is the default
  };
  for (auto& c : cases) {
    // The constructor alone must fill the field, title and grid; no show() or click comes before
    // the checks. "1.1.1850" opens already limited, so its expected offset 0 is that of January
    // 1900.
    CWDate dlg(nullptr, c.text);
    EXPECT_EQ(dlg.ui.Text(CWDate::kIds.text), c.shown) << c.text;
    EXPECT_EQ(dlg.windowTitle(), QString("Дата (%1)").arg(c.shown)) << c.text;
    EXPECT_EQ(dlg.date.Text(), c.shown) << c.text;
    EXPECT_EQ(Grid(dlg.ui, CWDate::kIds), Month(c.offset, c.length)) << c.text;
  }
}

TEST_F(DatePickers, IntervalOpensOnBothDates) {
  struct Case { const char* text; const char* from; const char* to; int fromOffset, toOffset; } cases[] = {
      {"[1.1.2012 - 15.3.2012]", "1.1.2012", "15.3.2012", 6, 3},
      {"1.1.2012-15.3.2012", "1.1.2012", "15.3.2012", 6, 3},
      {"", "1.1.1960", "1.1.1960", 4, 4},
      {"5.3.2012", "5.3.2012", "1.1.1960", 3, 4},
      {"1.1.1800-1.1.3000", "1.1.1900", "1.1.2999", 0, 1},
  };
  for (auto& c : cases) {
    CWDateInterval dlg(nullptr, c.text);
    EXPECT_EQ(dlg.ui.Text(CWDateInterval::kFromIds.text), c.from) << c.text;
    EXPECT_EQ(dlg.ui.Text(CWDateInterval::kToIds.text), c.to) << c.text;
    EXPECT_EQ(dlg.windowTitle(), QString("[%1 - %2]").arg(c.from, c.to)) << c.text;
    // The offsets name the cell that must carry "1": 1 January 2012 was a Sunday, so it stands in
    // cell 6.
    EXPECT_EQ(Grid(dlg.ui, CWDateInterval::kFromIds)[c.fromOffset], "1") << c.text;
    EXPECT_EQ(Grid(dlg.ui, CWDateInterval::kToIds)[c.toOffset], "1") << c.text;
  }
}

// Every calendar of both pickers: its own buttons change its own date.
struct Calendarish {
  const char* name;
  // Makes a new dialog on each call, so clicks made for one test cannot carry over into another.
  std::function<std::unique_ptr<Dialog>()> open;  // on 15.6.1987
  // Refers to the picker's static id table without copying it, so that table must outlive this
  // row.
  const CalendarIds& ids;
  const CalendarIds* otherIds;  // the other calendar of the interval picker
  // Receives the base Dialog and casts it down unchecked, so it may be used only with a dialog
  // made by the same row's open.
  std::function<const Calendar&(Dialog&)> date;
  std::function<const Calendar&(Dialog&)> other;  // the calendar that must not move, if any
};

// The lambdas spell out "-> const Calendar&" because a deduced return type would drop the
// reference and return a copy, leaving the std::function result bound to a dead temporary. The
// interval rows open with the same date on both sides, so one table of steps fits them all.
const Calendarish kCalendars[] = {
    {"CWDate", [] { return std::make_unique<CWDate>(nullptr, "15.6.1987"); }, CWDate::kIds, nullptr,
     [](Dialog& d) -> const Calendar& { return static_cast<CWDate&>(d).date; }, nullptr},
    {"From", [] { return std::make_unique<CWDateInterval>(nullptr, "15.6.1987-15.6.1987"); },
     CWDateInterval::kFromIds, &CWDateInterval::kToIds, [](Dialog& d) -> const Calendar& { return static_cast<CWDateInterval&>(d).from; },
     [](Dialog& d) -> const Calendar& { return static_cast<CWDateInterval&>(d).to; }},
    {"To", [] { return std::make_unique<CWDateInterval>(nullptr, "15.6.1987-15.6.1987"); },
     CWDateInterval::kToIds, &CWDateInterval::kFromIds, [](Dialog& d) -> const Calendar& { return static_cast<CWDateInterval&>(d).to; },
     [](Dialog& d) -> const Calendar& { return static_cast<CWDateInterval&>(d).from; }},
};

TEST_F(DatePickers, ButtonsOfEveryCalendar) {
  // Steps build on each other, so their order matters: from 15.6.1987, tens 5 gives 1957, units 2
  // gives 1952 and century 20 gives 2052. The day stays 31 through June, April and February, while
  // cells counts the real month length, 29 for February 1952.
  struct Step { const char* what; int (*id)(const CalendarIds&); const char* date; int cells; } steps[] = {
      {"tens 5", [](const CalendarIds& i) { return i.tens + 5; }, "15.6.1957", 30},
      {"units 2", [](const CalendarIds& i) { return i.units + 2; }, "15.6.1952", 30},
      {"century 20", [](const CalendarIds& i) { return i.century + 1; }, "15.6.2052", 30},
      {"century 19", [](const CalendarIds& i) { return i.century; }, "15.6.1952", 30},
      {"day 31", [](const CalendarIds& i) { return i.dayNumber + 30; }, "31.6.1952", 30},
      {"April", [](const CalendarIds& i) { return i.february + 2; }, "31.4.1952", 30},
      {"January", [](const CalendarIds& i) { return i.january; }, "31.1.1952", 31},
      {"February", [](const CalendarIds& i) { return i.february; }, "31.2.1952", 29},
      {"December", [](const CalendarIds& i) { return i.february + 10; }, "31.12.1952", 31},
      {"tens 0", [](const CalendarIds& i) { return i.tens; }, "31.12.1902", 31},
      {"units 0", [](const CalendarIds& i) { return i.units; }, "31.12.1900", 31},
      {"day 1", [](const CalendarIds& i) { return i.dayNumber; }, "1.12.1900", 31},
      {"day 20", [](const CalendarIds& i) { return i.dayNumber + 19; }, "20.12.1900", 31},
  };
  for (const Calendarish& cal : kCalendars) {
    auto dlg = cal.open();
    dlg->show();
    // Taken before the clicks as a baseline. CWDate has no second calendar, so it gets empty
    // values here and the check after the steps is skipped.
    const std::string otherBefore = cal.other ? cal.other(*dlg).Text() : "";
    const auto otherGrid = cal.otherIds ? Grid(dlg->ui, *cal.otherIds) : std::vector<QString>{};
    for (const Step& s : steps) {
      // Ids are a base plus an index: tens and units add the digit, dayNumber adds the day less 1
      // and february the month less 2. January has a field of its own.
      Click(Button(dlg->ui, s.id(cal.ids)));
      EXPECT_EQ(cal.date(*dlg).Text(), s.date) << cal.name << ": " << s.what;
      EXPECT_EQ(dlg->ui.Text(cal.ids.text), s.date) << cal.name << ": " << s.what;
      auto grid = Grid(dlg->ui, cal.ids);
      // Grid() gives captions for shown cells only, so a day left showing from a longer month
      // would raise this count.
      EXPECT_EQ(std::count_if(grid.begin(), grid.end(), [](const QString& t) { return !t.isEmpty(); }), s.cells)
          << cal.name << ": " << s.what;
    }
    if (cal.other) {
      EXPECT_EQ(cal.other(*dlg).Text(), otherBefore) << cal.name;
      EXPECT_EQ(Grid(dlg->ui, *cal.otherIds), otherGrid) << cal.name;
    }
  }
}

TEST_F(DatePickers, GridCellsPickTheDayTheyShow) {
  for (const Calendarish& cal : kCalendars) {
    auto dlg = cal.open();  // June 1987 begins on a Monday
    dlg->show();
    Click(Button(dlg->ui, cal.ids.february + 1));  // March 1987: a Sunday, the last column
    // Stops the test on a mismatch, because the cells below are chosen for this layout: cells 6,
    // 7, 20 and 36 show 1, 2, 15 and 31.
    ASSERT_EQ(Grid(dlg->ui, cal.ids), Month(6, 31)) << cal.name;
    for (int cell : {6, 7, 20, 36}) {
      // Read before the click, so the picked day is compared with what the user saw when pressing.
      const QString shown = dlg->ui.Caption(cal.ids.grid + cell);
      Click(Button(dlg->ui, cal.ids.grid + cell));
      EXPECT_EQ(QString::number(cal.date(*dlg).day()), shown) << cal.name << " cell " << cell;
      EXPECT_EQ(cal.date(*dlg).month(), 3) << cal.name;
    }
  }
}

TEST_F(DatePickers, TodayButton) {
  for (const Calendarish& cal : kCalendars) {
    auto dlg = cal.open();
    dlg->show();
    const std::string before = Today();
    Click(Button(dlg->ui, cal.ids.today));
    const std::string after = Today();
    const std::string picked = cal.date(*dlg).Text();
    EXPECT_TRUE(picked == before || picked == after) << cal.name << ": " << picked;
    EXPECT_EQ(dlg->ui.Text(cal.ids.text), picked) << cal.name;
  }
}

TEST_F(DatePickers, TypingReadsTheFieldWithoutRedrawing) {
  struct Case { const char* typed; const char* held; } cases[] = {
      {"7 11 2001", "7.11.2001"},
      {"\t 3.4.2005 и дальше", "3.4.2005"},
      {"99.99.99999", "99.99.99999"},  // not limited while typing
      {"12", "12.6.1987"},             // missing numbers leave their parts
      {"март", "15.6.1987"},
  };
  for (const Calendarish& cal : kCalendars) {
    for (auto& c : cases) {
      // A new dialog for each text matters: "12" can give 12.6.1987 only if the month and year
      // still come from the opening date.
      auto dlg = cal.open();
      dlg->show();
      const auto grid = Grid(dlg->ui, cal.ids);
      auto* field = dlg->ui.Get<QLineEdit>(cal.ids.text);
      // With the old text selected, the first key or the insert() replaces it; otherwise the new
      // text would be added to "15.6.1987".
      field->selectAll();
      // Key by key where QTest has keys for the characters, else as a paste.
      const QString typed = QString::fromUtf8(c.typed);
      // The row that begins with a tab takes the insert() path thanks to its Cyrillic letters. A
      // Tab key press would normally move the focus instead of entering a character.
      if (std::all_of(typed.begin(), typed.end(), [](QChar ch) { return ch.unicode() < 128; }))
        QTest::keyClicks(field, typed);
      else
        field->insert(typed);
      EXPECT_EQ(cal.date(*dlg).Text(), c.held) << cal.name << ": " << c.typed;
      EXPECT_EQ(field->text(), QString::fromUtf8(c.typed)) << cal.name;
      // The date and title follow the typing but the grid does not: after "3.4.2005" it still
      // shows June 1987.
      EXPECT_EQ(Grid(dlg->ui, cal.ids), grid) << cal.name;
      EXPECT_TRUE(dlg->windowTitle().contains(QString::fromStdString(c.held))) << cal.name;
    }
  }
}

TEST_F(DatePickers, TitlesFollowTheDates) {
  CWDate date(nullptr, "5.3.2012");
  date.show();
  // The day buttons start at 1, so dayNumber + 16 is day 17.
  Click(Button(date.ui, CWDate::kIds.dayNumber + 16));
  EXPECT_EQ(date.windowTitle(), "Дата (17.3.2012)");
  // Text set from code must reach the date and title just as keystrokes do.
  date.ui.SetText(CWDate::kIds.text, "7 11 2001");
  EXPECT_EQ(date.windowTitle(), "Дата (7.11.2001)");

  CWDateInterval interval(nullptr, "[1.1.2012 - 15.3.2012]");
  interval.show();
  Click(Button(interval.ui, CWDateInterval::kToIds.dayNumber + 19));
  EXPECT_EQ(interval.windowTitle(), "[1.1.2012 - 20.3.2012]");
  interval.ui.SetText(CWDateInterval::kFromIds.text, "2.2.2002");
  EXPECT_EQ(interval.windowTitle(), "[2.2.2002 - 20.3.2012]");
}

TEST_F(DatePickers, CopyButtons) {
  CWDateInterval dlg(nullptr, "[1.1.2012 - 15.3.2012]");
  dlg.show();
  Click(Button(dlg.ui, CWDateInterval::kCopyFromTo));  // ">>"
  // The copy replaces the To date, its field and the title, and must leave From as it was.
  EXPECT_EQ(dlg.to.Text(), "1.1.2012");
  EXPECT_EQ(dlg.ui.Text(CWDateInterval::kToIds.text), "1.1.2012");
  EXPECT_EQ(dlg.from.Text(), "1.1.2012");
  EXPECT_EQ(dlg.windowTitle(), "[1.1.2012 - 1.1.2012]");

  // february + 7 is month 9 and dayNumber + 8 is day 9, so To moves from 1.1.2012 to 9.9.2012. The
  // two dates must differ here, or the copy back would prove nothing.
  Click(Button(dlg.ui, CWDateInterval::kToIds.february + 7));  // To: September
  Click(Button(dlg.ui, CWDateInterval::kToIds.dayNumber + 8));
  Click(Button(dlg.ui, CWDateInterval::kCopyToFrom));  // "<<"
  EXPECT_EQ(dlg.from.Text(), "9.9.2012");
  EXPECT_EQ(dlg.ui.Text(CWDateInterval::kFromIds.text), "9.9.2012");
  EXPECT_EQ(dlg.windowTitle(), "[9.9.2012 - 9.9.2012]");
}

TEST_F(DatePickers, OkHandsBackTheDatesAsHeld) {
  // Set up before RunModal(), which does not return until the dialog is closed; the lambda does
  // the user's part while it is open.
  test::Drive<CWDate>([](CWDate& d) {
    d.ui.SetText(CWDate::kIds.text, "40 13 1800");  // typed, so not limited
    Click(Button(d.ui, IDOK));
  });
  CWDate date(nullptr, "5.3.2012");
  ASSERT_EQ(RunModal(date), QDialog::Accepted);
  // OK does not limit the date, so code that uses the result has to expect parts such as day 40 or
  // month 13.
  EXPECT_EQ(date.date.day(), 40);
  EXPECT_EQ(date.date.month(), 13);
  EXPECT_EQ(date.date.year(), 1800);

  test::Drive<CWDateInterval>([](CWDateInterval& d) {
    Click(Button(d.ui, CWDateInterval::kFromIds.february + 1));  // From: March
    // February 2013 has 28 days, yet the typed 31 must come back unchanged. From was changed by a
    // button instead, which turns 1.1.2012 into 1.3.2012.
    d.ui.SetText(CWDateInterval::kToIds.text, "31.2.2013");
    Click(Button(d.ui, IDOK));
  });
  CWDateInterval interval(nullptr, "[1.1.2012 - 15.3.2012]");
  ASSERT_EQ(RunModal(interval), QDialog::Accepted);
  EXPECT_EQ(interval.from.Text(), "1.3.2012");
  EXPECT_EQ(interval.to.Text(), "31.2.2013");

  // Pressing the button with id 2 must end the dialog as Rejected, not Accepted.
  test::Drive<CWDate>([](CWDate& d) { Click(Button(d.ui, 2)); });
  CWDate cancelled(nullptr, "5.3.2012");
  EXPECT_EQ(RunModal(cancelled), QDialog::Rejected);
}

TEST_F(DatePickers, HeaderLinesUpWithTheGridAndCaptionsFit) {
  CWDate date(nullptr, "28.2.2000");
  CWDateInterval interval(nullptr, "28.2.2000-28.2.2000");
  struct Picker { Dialog* dlg; std::vector<const CalendarIds*> calendars; } pickers[] = {
      {&date, {&CWDate::kIds}},
      {&interval, {&CWDateInterval::kFromIds, &CWDateInterval::kToIds}},
  };
  for (auto& p : pickers) {
    p.dlg->show();
    for (const CalendarIds* ids : p.calendars) {
      for (int cell = 0; cell < Calendar::kCells; ++cell) {
        // cell % 7 finds the heading of the cell's column: cells 1, 8 and 15 are all compared with
        // weekday + 1. Positions are relative to the parent widget, so headings and cells need to
        // share one for the comparison to mean anything.
        const QRect head = Button(p.dlg->ui, ids->weekday + cell % 7)->geometry();
        const QRect g = Button(p.dlg->ui, ids->grid + cell)->geometry();
        EXPECT_EQ(g.x(), head.x()) << cell;
        EXPECT_EQ(g.width(), head.width()) << cell;
        EXPECT_GE(g.y(), head.y() + head.height()) << cell;
      }
    }
    // findChildren() searches the whole widget tree, so a push button added later is checked
    // without a change here. The width is measured in the button's own font, and the strict
    // comparison asks for at least one spare pixel.
    for (QPushButton* b : p.dlg->findChildren<QPushButton*>()) {
      const int need = QFontMetrics(b->font()).horizontalAdvance(b->text());
      EXPECT_LT(need, b->width()) << b->text().toStdString();
    }
  }
}

TEST_F(DatePickers, AnyTextOpensAndTypesWithoutHarm) {
  const std::string texts[] = {
      "", "abc", "...", "---", "[", "]]][[", "1.2", "-5.-3.-2000", "+5.+3.+2000",
      "99999999999999999999.1.1", "2147483648.2147483648.2147483648", "-2147483648.1.1",
      "2147483647.2147483647.2147483647", std::string(600, 'a'), std::string(600, '9'),
      [] { std::string s; while (s.size() < 600) s += "9."; return s; }(),
      Cp("пятое марта 2012"), "\t\t5\t3\t2012", "1.1.2000-1.1.2000-1.1.2000",
  };
  for (const std::string& t : texts) {
    CWDate date(nullptr, t);
    CWDateInterval interval(nullptr, t);
    const std::pair<Dialog*, const CalendarIds*> pickers[] = {{&date, &CWDate::kIds},
                                                               {&interval, &CWDateInterval::kFromIds}};
    for (auto [dlg, ids] : pickers) {
      dlg->show();
      // The second id belongs to the interval picker's To field; Has() skips it in a dialog that
      // lacks it. In the interval picker both fields get the text before the button is pressed.
      for (int field : {ids->text, CWDateInterval::kToIds.text}) {
        if (!dlg->ui.Has(field)) continue;
        dlg->ui.SetText(field, t);
        EXPECT_EQ(dlg->ui.Text(field), t);  // the typed text stays the user's
      }
      Click(Button(dlg->ui, ids->century));  // a button brings every date into range
    }
    // Typing may have left a year such as 2147483647 in the date, so these bounds hold only
    // because of the button press above.
    EXPECT_GE(date.date.year(), Calendar::kMinYear);
    EXPECT_LE(interval.from.year(), Calendar::kMaxYear);
  }
}

}  // namespace
}  // namespace kovra
