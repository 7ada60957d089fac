// The date field: stepping under the caret, the pickers on its arrow, and
// its place in window templates.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

#include "frame/Seams.h"
#include "frame/UiText.h"
#include "config/cp1251.h"
#include "controls/CButtonArrow.h"
#include "controls/CWDate.h"
#include "controls/CWDateInterval.h"
#include "controls/WCEditInt.h"
#include "support/UiTestEnv.h"


namespace kovra {
namespace {

using test::Click;

// Every test starts from reset seams, and TearDown turns each unexpected dialog into a failure. It
// reads the list before the closing Reset, so that a picker opened by mistake is reported in the
// test that opened it.
class DateField : public ::testing::Test {
 protected:
  void SetUp() override { seams::Reset(); }
  void TearDown() override {
    for (const QString& d : seams::UnexpectedModals()) ADD_FAILURE() << "unexpected dialog " << d.toStdString();
    seams::Reset();
  }
};

// Each number is a group with limits of its own: day 1 to 31, month 1 to 12, year 1900 to 2999. A
// step outwards from a limit changes nothing, and a number below its minimum is left alone even by
// a step up. Groups do not look at each other: the month of 31.11.2010 steps to 12 without
// touching the day.
TEST_F(DateField, SpinStepsTheGroupUnderTheCaret) {
  struct Case {
    const char* text;
    // A caret just behind a group's last digit still belongs to that group: in 31.12.2010 caret 2
    // means the day and caret 3 the month.
    int caret;
    std::vector<int> steps;
    // A rewritten group is padded with blanks on the right up to its old width, which counts
    // blanks before the digits but not those after them. So 10 becomes "9 ", the next step up
    // writes 10 in front of the kept blank, and " 5" becomes "6 ". A number above its limit is
    // brought down to it: the ten digits of 2147483647 give 31 and eight blanks.
    std::vector<const char*> after;  // the text after each step
  } cases[] = {
      {"31.12.2010", 1, {+1}, {"31.12.2010"}},   // the day is at its end
      {"31.12.2010", 8, {+1}, {"31.12.2011"}},
      {"31.12.2010", 2, {-1}, {"30.12.2010"}},   // just after the day's digits
      {"31.11.2010", 3, {+1, +1}, {"31.12.2010", "31.12.2010"}},
      {"9.5.2011", 0, {+1, +1}, {"10.5.2011", "11.5.2011"}},  // longer: not padded
      {"10.5.2011", 1, {-1}, {"9 .5.2011"}},     // shorter: padded to the group's width
      {"10.5.2011", 1, {-1, +1}, {"9 .5.2011", "10 .5.2011"}},  // the blank stays
      {"5.1.2011", 2, {-1}, {"5.1.2011"}},
      {"5.3.1900", 6, {-1}, {"5.3.1900"}},
      {"5.3.2999", 6, {+1}, {"5.3.2999"}},
      {"9.5.2011", 8, {+1}, {"9.5.2012"}},       // at the end: the last group
      {"1.1.2000-31.12.1900", 17, {-1}, {"1.1.2000-31.12.1900"}},
      {"1.1.2000-31.12.1901", 19, {-1, -1}, {"1.1.2000-31.12.1900", "1.1.2000-31.12.1900"}},
      {"1.1.2000-9.12.2001", 9, {+1}, {"1.1.2000-10.12.2001"}},
      {"1.1.2000-9.12.2001", 11, {+1}, {"1.1.2000-9.12.2001"}},
      {"1.1.2000-9.11.2001", 12, {+1}, {"1.1.2000-9.12.2001"}},
      {"", 0, {+1, -1}, {"", ""}},
      {"0.5.2011", 0, {+1}, {"0.5.2011"}},       // below 1: left alone
      {"-3.5.2011", 1, {+1}, {"-3.5.2011"}},
      {" 5.3.2012", 1, {+1}, {"6 .3.2012"}},     // the group's blanks are its width
      {"abc", 1, {+1}, {"abc"}},
      {"день 5.3.2012", 3, {+1}, {"день 5.3.2012"}},
      {"99999999999.5.2011", 2, {+1}, {"99999999999.5.2011"}},  // too big to read
      {"2147483647.1.2000", 0, {+1}, {"31        .1.2000"}},
      {"1.1.2000-1.1.2000.5", 18, {+1}, {"1.1.2000-1.1.2000.5"}},  // no seventh group
  };
  for (auto& c : cases) {
    // All cases run in interval mode, where a single date is simply the first three of at most six
    // groups.
    WCEditInt field(nullptr, WCEditInt::kInterval);
    field.setText(QString::fromUtf8(c.text));
    field.show();
    field.caretIndex = c.caret;  // as a click there leaves it
    // The caret is set once for all steps of a case, so later steps also check that a step leaves
    // caretIndex in the group it changed.
    for (size_t i = 0; i < c.steps.size(); ++i) {
      Click(c.steps[i] > 0 ? field.spinUp() : field.spinDown());
      EXPECT_EQ(field.text(), QString::fromUtf8(c.after[i])) << c.text << " step " << i;
    }
  }
}

TEST_F(DateField, TheLastClickChoosesTheGroup) {
  WCEditInt field(nullptr, WCEditInt::kDate);
  field.resize(200, 24);
  field.setText("9.5.2011");
  field.show();
  // The click near the left edge lands in front of the first character, which picks the day.
  QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(3, field.height() / 2));
  ASSERT_EQ(field.caretIndex, 0);
  QTest::keyClick(&field, Qt::Key_End);  // the keyboard moves the caret, not the group
  Click(field.spinUp());
  EXPECT_EQ(field.text(), "10.5.2011");
  EXPECT_EQ(field.cursorPosition(), 0);

  // A click behind the text gives the index after its last character, which picks the last group,
  // the year. The step then leaves caretIndex one lower, at 8 in the nine characters of 10.5.2010,
  // still within the year.
  QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(field.textArea.width() - 2, field.height() / 2));
  EXPECT_EQ(field.caretIndex, field.text().size());
  Click(field.spinDown());
  EXPECT_EQ(field.text(), "10.5.2010");
  EXPECT_EQ(field.caretIndex, field.text().size() - 1);
}

TEST_F(DateField, ChildrenAtTheRightEndOnceShown) {
  QWidget page;
  WCEditInt field(&page, WCEditInt::kDate);
  field.setGeometry(10, 10, 160, 24);
  // The two buttons come into being when the field is first shown, so code that works on a field
  // not yet shown has to reckon with null pointers here.
  EXPECT_EQ(field.spin, nullptr);
  EXPECT_EQ(field.arrowButton, nullptr);
  page.show();
  ASSERT_NE(field.spin, nullptr);
  ASSERT_NE(field.arrowButton, nullptr);
  EXPECT_EQ(field.spin->property("kovraId").toInt(), 100);
  EXPECT_EQ(field.arrowButton->property("kovraId").toInt(), 101);
  for (int width : {160, 300}) {
    field.resize(width, 24);
    const QRect spin = field.spin->geometry(), arrow = field.arrowButton->geometry();
    EXPECT_EQ(spin.width(), spin.height() * 2 / 3);
    EXPECT_GE(field.width() - (spin.x() + spin.width()), 0);
    EXPECT_LE(field.width() - (spin.x() + spin.width()), 2);  // inside the frame
    EXPECT_EQ(arrow.x() + arrow.width(), spin.x());
    EXPECT_EQ(arrow.width(), spin.width());
    EXPECT_EQ(field.textArea.x() + field.textArea.width(), arrow.x());
    // The right text margin covers both buttons, so that long text does not run beneath them.
    EXPECT_EQ(field.textMargins().right(), spin.width() + arrow.width());
    EXPECT_TRUE(field.spin->isVisible());
    EXPECT_TRUE(field.arrowButton->isVisible());
  }
}

TEST_F(DateField, ArrowRunsThePickerOfTheMode) {
  using Driver = std::function<void()>;
  // In both dialogs button 1 accepts and button 2 empties the field rather than keeping the old
  // text. Accepted dates are written anew in dotted form: "7 11 2001" comes back as 7.11.2001.
  struct Case { int mode; const char* text; Driver drive; const char* after; } cases[] = {
      {WCEditInt::kDate, "5.3.2012",
       [] { test::Drive<CWDate>([](CWDate& d) {
              EXPECT_EQ(d.windowTitle(), "Дата (5.3.2012)");
              // The day buttons are numbered in a row starting with day 1 at dayNumber, so 16
              // further on is day 17.
              Click(d.ui.Get<QPushButton>(CWDate::kIds.dayNumber + 16));
              Click(d.ui.Get<QPushButton>(1));
            }); },
       "17.3.2012"},
      {WCEditInt::kDate, "5.3.2012",
       [] { test::Drive<CWDate>([](CWDate& d) { Click(d.ui.Get<QPushButton>(2)); }); }, ""},
      {WCEditInt::kDate, "1.1.1850",
       [] { test::Drive<CWDate>([](CWDate& d) { Click(d.ui.Get<QPushButton>(1)); }); }, "1.1.1900"},
      {WCEditInt::kDate, "",
       [] { test::Drive<CWDate>([](CWDate& d) {
              d.ui.SetText(1001, "7 11 2001");
              Click(d.ui.Get<QPushButton>(1));
            }); },
       "7.11.2001"},
      {WCEditInt::kInterval, "1.1.2012-15.3.2012",
       [] { test::Drive<CWDateInterval>([](CWDateInterval& d) {
              EXPECT_EQ(d.windowTitle(), "[1.1.2012 - 15.3.2012]");
              Click(d.ui.Get<QPushButton>(1));
            }); },
       "1.1.2012-15.3.2012"},
      {WCEditInt::kInterval, "[1.1.2012 - 15.3.2012]",
       [] { test::Drive<CWDateInterval>([](CWDateInterval& d) {
              Click(d.ui.Get<QPushButton>(CWDateInterval::kToIds.february + 2));  // To: April
              Click(d.ui.Get<QPushButton>(1));
            }); },
       "1.1.2012-15.4.2012"},
      {WCEditInt::kInterval, "1.1.2012-15.3.2012",
       [] { test::Drive<CWDateInterval>([](CWDateInterval& d) {
              d.ui.SetText(1001, "40.13.1800");  // typed: handed back as held
              Click(d.ui.Get<QPushButton>(1));
            }); },
       "40.13.1800-15.3.2012"},
      {WCEditInt::kInterval, "1.1.2012-15.3.2012",
       [] { test::Drive<CWDateInterval>([](CWDateInterval& d) { Click(d.ui.Get<QPushButton>(2)); }); }, ""},
  };
  for (auto& c : cases) {
    for (bool shown : {false, true}) {  // a field never painted has no children yet
      WCEditInt field(nullptr, c.mode);
      field.setText(QString::fromUtf8(c.text));
      // The driver must be in place before the arrow acts: the picker opens and closes within that
      // call, and the text is checked right after it.
      c.drive();
      if (shown) {
        field.show();
        Click(field.arrowButton);
      } else {
        field.OnArrow();
        EXPECT_EQ(field.arrowButton, nullptr);
      }
      EXPECT_EQ(field.text(), QString::fromUtf8(c.after)) << c.text << (shown ? " shown" : "");
    }
  }
}

// A read-only date field shows its date and lets nothing change it.
TEST_F(DateField, ReadOnlyNeitherStepsNorPicks) {
  for (int mode : {WCEditInt::kDate, WCEditInt::kInterval}) {
    WCEditInt field(nullptr, mode);
    field.setText("9.5.2011");
    field.setReadOnly(true);
    field.show();
    // The caret is on the day, where a step would be possible. Step is also called directly, since
    // blocked buttons alone would not stop it. If both steps got through, the text would still
    // differ, as going from 9 to 10 and back leaves "9 ".
    field.caretIndex = 0;
    Click(field.spinUp());
    field.Step(-1);
    Click(field.arrowButton);  // no picker: none is driven
    EXPECT_EQ(field.text(), "9.5.2011") << mode;
  }
}

TEST_F(DateField, StepsWithoutEverBeingShown) {
  WCEditInt field(nullptr, WCEditInt::kDate);
  field.setText("9.5.2011");
  field.caretIndex = 4;
  field.Step(+1);
  EXPECT_EQ(field.text(), "9.5.2012");
  EXPECT_EQ(field.spin, nullptr);
}

// A date the page wrote leaves the keyboard caret at its end; until the user
// clicks into the field, the spin still steps the day.
TEST_F(DateField, BeforeTheFirstClickTheSpinStepsTheDay) {
  WCEditInt field(nullptr, WCEditInt::kDate);
  field.resize(200, 24);
  field.show();
  // setText moves the text cursor to the end but leaves caretIndex alone. Steps go by caretIndex,
  // which is why the day changes and not the year.
  field.setText("5.3.2012");
  ASSERT_EQ(field.cursorPosition(), field.text().size());
  Click(field.spinUp());
  EXPECT_EQ(field.text(), "6.3.2012");
  Click(field.spinDown());
  Click(field.spinDown());
  EXPECT_EQ(field.text(), "4.3.2012");
}

// Positions and sizes are in dialog units. The last entry is the function that makes the control,
// and it settles whether the field holds a date or an interval.
const ControlSpec kFields[] = {
    {1001, Kind::Custom, "", {7, 7, 80, 13}, kNoAnchor, kNone, MakeDateField},
    {1002, Kind::Custom, "", {7, 24, 120, 13}, kNoAnchor, kNone, MakeIntervalField},
};
const WindowTemplate kFieldsTemplate{0, "", 140, 44, kFields};

TEST_F(DateField, DeclaredInATemplate) {
  QWidget host;
  WindowFrame ui(&host, kFieldsTemplate);
  ASSERT_NE(ui.Get<WCEditInt>(1001), nullptr);
  EXPECT_EQ(ui.Get<WCEditInt>(1001)->mode, WCEditInt::kDate);
  EXPECT_EQ(ui.Get<WCEditInt>(1002)->mode, WCEditInt::kInterval);
  EXPECT_EQ(ui.Get<WCEditInt>(1002)->geometry(), DlgToPixels(DlgRect{7, 24, 120, 13}));
  ui.SetText(1001, Cp("5.3.2012 г."));
  EXPECT_EQ(ui.Text(1001), Cp("5.3.2012 г."));
  // The whole insertion is refused, leaving the text empty, and the reason is kept in the
  // kovraRefused property.
  ui.Get<WCEditInt>(1002)->insert("日");  // cp1251 cannot hold it
  EXPECT_EQ(ui.Text(1002), "");
  EXPECT_TRUE(ui.Get<WCEditInt>(1002)->property("kovraRefused").toString().contains("1251"));
}

TEST_F(DateField, AnyTextStepsAndPicksWithoutHarm) {
  const std::string texts[] = {
      "", "abc", "...", "---", "1.2", "-5.-3.-2000", "+5.+3.+2000", "\t5\t3\t2012",
      "99999999999999999999.1.1", "2147483648.2147483648.2147483648", "-2147483648.1.1",
      std::string(600, 'a'), std::string(600, '9'),
      [] { std::string s; while (s.size() < 600) s += "9."; return s; }(),
      Cp("пятое марта 2012 года"), "1.1.2000-1.1.2000-1.1.2000-1.1.2000",
  };
  // Letters are never lost: stepping rewrites only numbers and their blanks.
  auto letters = [](QString s) {
    // Dots and minus signs are left in, so losing a separator or a sign would fail too. A plus may
    // go, since "+5" can be rewritten as a plain number.
    s.remove(QRegularExpression("[0-9 \\t+]"));
    return s;
  };
  const QRegularExpression date("^\\d+\\.\\d+\\.\\d+$"), interval("^\\d+\\.\\d+\\.\\d+-\\d+\\.\\d+\\.\\d+$");
  for (const std::string& t : texts) {
    for (int mode : {WCEditInt::kDate, WCEditInt::kInterval}) {
      WCEditInt field(nullptr, mode);
      const QString text = FromCp(t);
      field.setText(text);
      for (int caret = 0; caret <= text.size() + 1; ++caret) {
        field.caretIndex = caret;
        field.Step(+1);
        field.caretIndex = caret;
        field.Step(-1);
      }
      EXPECT_EQ(letters(field.text()), letters(text)) << t.substr(0, 40);

      if (mode == WCEditInt::kDate)
        test::Drive<CWDate>([](CWDate& d) { Click(d.ui.Get<QPushButton>(1)); });
      else
        test::Drive<CWDateInterval>([](CWDateInterval& d) { Click(d.ui.Get<QPushButton>(1)); });
      // Accepting the picker unchanged has to leave a well-formed date or interval, whatever
      // unreadable or overflowing text it was opened with.
      field.OnArrow();
      EXPECT_TRUE((mode == WCEditInt::kDate ? date : interval).match(field.text()).hasMatch())
          << t.substr(0, 40) << " -> " << field.text().toStdString();
    }
  }
}

}  // namespace
}  // namespace kovra
