/*
 * Checks the dialog layer that builds widgets from tables of controls and routes their notices to
 * member functions through tables of events. Most tests construct a Probe over a WindowTemplate,
 * connect events where notices matter, act as the program through p.ui or as the user through
 * QTest, and read the outcome from p.ui, the Qt widget or what the Probe recorded. The id ties the
 * tables together. The last tests cover questions wired at run time, ownership of modeless
 * windows, and the queued answers that stand in for message boxes, file dialogs and modal loops;
 * those queues are shared state, so they are reset at both ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

#include "config/cp1251.h"
#include "frame/CWComboBox.h"
#include "frame/Seams.h"
#include "frame/Windows.h"
#include "frame/Wiring.h"
#include "frame/dialog_units.h"

namespace kovra {
namespace {

// Types any text as key presses carrying it, as a keyboard layout would.
void Type(QWidget* w, const QString& text) {
  // Each UTF-16 unit goes out as its own press without a release, so a character outside the basic
  // plane would arrive as two presses.
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    // sendEvent delivers before it returns and takes no ownership, so the event may live on the
    // stack; postEvent would need one from the heap.
    QApplication::sendEvent(w, &press);
  }
}

// Aims near the left edge, where the indicator sits, since a radio button reacts only on its
// indicator and label and a short caption can leave the middle of a wide control empty.
void ClickRadio(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); }

// Records notices instead of acting on them, so a test can check how many came, in what order and
// with which arguments. The handlers are public because the event tables take their addresses from
// outside the class.
class Probe : public Dialog {
 public:
  // Tests may pass a temporary template, which is gone once the declaration ends; the control
  // arrays are declared separately and outlive the window.
  explicit Probe(const WindowTemplate& t) : Dialog(nullptr, t) {}
  void OnGo() { ++clicks; }
  void OnText() { ++edits; }
  void OnRow(int row) { rows.push_back(row); }
  void OnWhich(int id) { ids.push_back(id); }
  void OnPicked(int index) { picked.push_back(index); }
  void OnScroll(ScrollAction a, int pos) { scrolls.emplace_back(a, pos); }
  int clicks = 0, edits = 0;
  std::vector<int> rows, ids, picked;
  std::vector<std::pair<ScrollAction, int>> scrolls;
};

// Positions are x, y, width and height in dialog units, not pixels. The label has id -1, as no
// call addresses it, and the button starts hidden so that Show has something to change.
const ControlSpec kControls[] = {
    {-1, Kind::Label, "Подпись", {4, 4, 40, 8}},
    {10, Kind::Edit, "", {4, 16, 80, 12}},
    {11, Kind::Button, "Пуск", {90, 16, 40, 14}, kNoAnchor, kHidden},
    {12, Kind::Check, "флаг", {4, 32, 60, 10}},
};
const WindowTemplate kTemplate{1, "Проба", 140, 50, kControls};
const Event<Probe> kEvents[] = {{11, On::Clicked, &Probe::OnGo}, {10, On::TextChanged, &Probe::OnText}};

TEST(WindowFrame, ControlsFromTheTable) {
  Probe p(kTemplate);
  p.ui.Connect<Probe>(&p, kEvents);
  const DialogBase base = DialogBaseUnits();
  QFontMetrics fm(DialogFont());
  EXPECT_EQ(base.y, fm.height());
  // Four horizontal units make one base width and eight vertical ones a base height: with a base
  // of 7 by 16 the window is 245 by 100 pixels.
  EXPECT_EQ(p.size(), QSize(MulDiv(140, base.x, 4), MulDiv(50, base.y, 8)));
  // Edges are converted first and subtracted afterwards, so a right edge lands on the same pixel
  // as a neighbour that starts there. With a base of 7 by 16 the edit runs from x 7 to 147 and y
  // 32 to 56, which makes 140 by 24.
  EXPECT_EQ(p.ui.Control(10)->geometry(),
            QRect(MulDiv(4, base.x, 4), MulDiv(16, base.y, 8), MulDiv(84, base.x, 4) - MulDiv(4, base.x, 4),
                  MulDiv(28, base.y, 8) - MulDiv(16, base.y, 8)));
  EXPECT_EQ(p.windowTitle(), "Проба");
  EXPECT_FALSE(p.ui.Has(99));

  // Texts cross the cp1251 boundary both ways.
  p.ui.SetText(10, Cp("Ёж «№1»"));
  EXPECT_EQ(p.ui.Get<QLineEdit>(10)->text(), "Ёж «№1»");
  EXPECT_EQ(p.ui.Text(10), Cp("Ёж «№1»"));
  EXPECT_EQ(p.edits, 1);  // a program's write is a change too

  // The window itself is not shown in this test, so IsShown has to tell the control's own state;
  // QWidget::isVisible would stay false until the parent is shown.
  EXPECT_FALSE(p.ui.IsShown(11));
  p.ui.Show(11, true);
  EXPECT_TRUE(p.ui.IsShown(11));
  p.ui.SetCaption(11, "Стоп");
  EXPECT_EQ(p.ui.Caption(11), "Стоп");
  // Must come before the button is disabled, because click() does nothing on a disabled button.
  p.ui.Get<QPushButton>(11)->click();
  EXPECT_EQ(p.clicks, 1);
  p.ui.Enable(11, false);
  EXPECT_FALSE(p.ui.Control(11)->isEnabled());
  p.ui.SetChecked(12, true);
  EXPECT_TRUE(p.ui.Checked(12));
}

// A wrong table fails at once, naming the id, instead of connecting nothing
// or reading an empty text that would then be stored.
TEST(WindowFrame, AWrongTableFailsAtOnceWithTheId) {
  struct NoControls : Dialog {
    explicit NoControls(const WindowTemplate& t) : Dialog(nullptr, t) {}
    void OnX() {}
    void OnScroll(ScrollAction, int) {}
  };
  const ControlSpec duplicate[] = {
      {501, Kind::Edit, "", {0, 0, 10, 10}},
      {501, Kind::Button, "x", {0, 0, 10, 10}},
  };
  try {
    // The two rows differ in kind and share only the id, so the id alone decides. The error comes
    // out of the constructor, and no window is left to use.
    NoControls d(WindowTemplate{7, "", 50, 50, duplicate});
    ADD_FAILURE() << "a duplicate id was taken";
  } catch (const FrameError& e) {
    EXPECT_NE(std::string(e.what()).find("501"), std::string::npos) << e.what();
  }

  // Without kGroupStart on this row or on a radio above it, the button has no group to belong to.
  const ControlSpec strayRadio[] = {{502, Kind::Radio, "a", {0, 0, 10, 10}}};
  EXPECT_THROW(NoControls(WindowTemplate{7, "", 50, 50, strayRadio}), FrameError);

  const ControlSpec controls[] = {
      {601, Kind::Edit, "", {0, 0, 10, 10}},
      {602, Kind::ListBox, "", {0, 0, 10, 10}},
      {603, Kind::VScroll, "", {0, 0, 10, 10}},
      {604, Kind::ComboList, "", {0, 0, 10, 10}},
      {605, Kind::Button, "x", {0, 0, 10, 10}},
  };
  const WindowTemplate t{8, "", 50, 50, controls};
  // The id is the one the message must name, which need not be the event's first: the family of
  // three from 601 accepts the edit and stops at the list box, so 602 is expected.
  struct Case {
    Event<NoControls> event;
    int id;
  } wrongEvents[] = {
      {{699, On::Clicked, &NoControls::OnX}, 699},                 // no such control
      {{601, On::Clicked, &NoControls::OnX}, 601},                 // an edit is not clicked
      {{605, On::TextChanged, &NoControls::OnX}, 605},             // a button has no text to change
      {{604, On::TextChanged, &NoControls::OnX}, 604},             // nor has a drop-down list
      {{602, On::HeaderClicked, &NoControls::OnX}, 602},
      {{603, On::Clicked, &NoControls::OnScroll}, 603},            // a scroll handler off its notice
      {{603, On::Scrolled, &NoControls::OnX}, 603},                // a scroll notice without its arguments
      {{601, On::TextChanged, &NoControls::OnX, 3}, 602},          // a family runs into a list box
  };
  for (const Case& c : wrongEvents) {
    // A new window for each row keeps anything connected before one row failed from reaching the
    // next.
    NoControls d(t);
    const Event<NoControls> one[] = {c.event};
    try {
      d.ui.Connect<NoControls>(&d, one);
      ADD_FAILURE() << "event for " << c.id << " was taken";
    } catch (const FrameError& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(c.id)), std::string::npos) << e.what();
    }
  }

  // Here the table is right and the calls are wrong: 42 does not exist, and the other ids belong
  // to controls of a kind that cannot do what is asked.
  NoControls d(t);
  EXPECT_THROW(d.ui.Text(602), FrameError);  // a list box has entries, not a text
  EXPECT_THROW(d.ui.Text(603), FrameError);
  EXPECT_THROW(d.ui.SetText(603, "1"), FrameError);
  EXPECT_THROW(d.ui.SetText(604, "a"), FrameError);  // a drop-down list is selected, not written
  EXPECT_THROW(d.ui.Control(42), FrameError);
  EXPECT_THROW(d.ui.Get<QPushButton>(601), FrameError);
  EXPECT_THROW(d.ui.RadioIndex(605), FrameError);
}

// A radio belongs to the nearest kGroupStart at or above it: 21 and 22 to 20, 31 and 32 to 30.
// RadioIndex counts from that start, so 22 has index 2 and 31 has index 1.
const ControlSpec kRadios[] = {
    {-1, Kind::Group, "Диагноз", {2, 2, 60, 40}},
    {20, Kind::Radio, "не использ.", {6, 10, 50, 9}, kNoAnchor, kGroupStart},
    {21, Kind::Radio, "первый", {6, 20, 50, 9}},
    {22, Kind::Radio, "второй", {6, 30, 50, 9}},
    {-1, Kind::Group, "Пол", {70, 2, 60, 40}},
    {30, Kind::Radio, "---", {74, 10, 50, 9}, kNoAnchor, kGroupStart},
    {31, Kind::Radio, "М", {74, 20, 50, 9}},
    {32, Kind::Radio, "Ж", {74, 30, 50, 9}},
};

TEST(WindowFrame, TwoRadioGroupsKeepTheirOwnSelections) {
  Probe p(WindowTemplate{2, "", 140, 50, kRadios});
  p.show();
  EXPECT_EQ(p.ui.RadioIndex(20), -1);
  // The clicks go to both groups in turn. Qt makes radio buttons under one parent exclusive by
  // default, and if that held across the whole window the click on 32 would clear 22.
  ClickRadio(p.ui.Control(22));
  ClickRadio(p.ui.Control(32));
  EXPECT_EQ(p.ui.RadioIndex(20), 2);
  EXPECT_EQ(p.ui.RadioIndex(31), 2);  // any button names its group
  ClickRadio(p.ui.Control(31));
  EXPECT_EQ(p.ui.RadioIndex(21), 2);  // the other group kept its choice
  EXPECT_EQ(p.ui.RadioIndex(30), 1);
  EXPECT_FALSE(p.ui.Checked(32));

  // A user cannot return to this state by clicking, since a click on a checked radio button leaves
  // it checked; only the program can clear a group.
  p.ui.SetRadioIndex(21, -1);  // none selected
  EXPECT_EQ(p.ui.RadioIndex(20), -1);
  EXPECT_EQ(p.ui.RadioIndex(30), 1);
  p.ui.SetRadioIndex(30, 0);
  EXPECT_TRUE(p.ui.Checked(30));
  // Valid indexes here are 0 to 2. An index outside them clears the choice of 0 just made instead
  // of keeping it.
  p.ui.SetRadioIndex(30, 7);  // no such button: none
  EXPECT_EQ(p.ui.RadioIndex(30), -1);
}

const ControlSpec kMulti[] = {
    {40, Kind::MultiEdit, "", {2, 2, 100, 40}},
    {41, Kind::Check3, "режим", {2, 46, 60, 10}},
};

TEST(WindowFrame, MultiLineEditRoundTripsCp1251WithLineEnds) {
  Probe p(WindowTemplate{3, "", 140, 60, kMulti});
  const Event<Probe> events[] = {{40, On::TextChanged, &Probe::OnText}};
  p.ui.Connect<Probe>(&p, events);
  p.show();
  auto* edit = p.ui.Get<QPlainTextEdit>(40);

  // The blank line in the middle shows that each CR LF pair counts as one line end: two pairs in a
  // row must display as two line feeds, not four.
  const std::string stored = Cp("Рак (T2N0)\r\nвторая строка «№»\r\n\r\nконец");
  p.ui.SetText(40, stored);
  EXPECT_EQ(edit->toPlainText(), "Рак (T2N0)\nвторая строка «№»\n\nконец");
  EXPECT_EQ(p.ui.Text(40), stored);

  // Texts with other line ends come back as they were until the user edits.
  for (const std::string& odd : {std::string("a\nb"), std::string("a\rb\r"), std::string("\x01x\r\n")}) {
    // The widget's plain text has a line feed for a lone CR, a lone LF and a CR LF alike, so the
    // stored form can come back only if it is remembered apart from the widget.
    p.ui.SetText(40, odd);
    EXPECT_EQ(p.ui.Text(40), odd);
  }

  // Typed lines are stored with CR LF.
  p.ui.SetText(40, "");
  edit->setFocus();
  QTest::keyClicks(edit, "ab");
  QTest::keyClick(edit, Qt::Key_Return);
  // QTest::keyClicks passes each character through Latin-1, which has no Cyrillic, hence Type for
  // this part.
  Type(edit, "Щи");
  EXPECT_EQ(p.ui.Text(40), Cp("ab\r\nЩи"));
  EXPECT_GT(p.edits, 0);

  // What cp1251 cannot hold is refused where it is typed.
  Type(edit, QString::fromUtf8("\u4e2d"));
  EXPECT_EQ(p.ui.Text(40), Cp("ab\r\nЩи"));
  // The refusal leaves a non-empty text in this property of the widget; its wording is not fixed
  // here.
  EXPECT_FALSE(edit->property("kovraRefused").toString().isEmpty());

  // A no-break space (0xA0) stays one, typed or stored and then edited; a
  // line break typed with Shift+Enter is a line end like any other.
  p.ui.SetText(40, "a\xA0" "b");
  // What follows must land after the b. These edits also end the time when the stored text is
  // returned untouched, so the first no-break space is now read from the widget.
  edit->moveCursor(QTextCursor::End);
  Type(edit, QString(QChar(0xA0)));
  QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
  Type(edit, "c");
  // QTextDocument::toPlainText would turn both no-break spaces into plain ones. The literal is
  // split after \xA0 because b is a hex digit and would be read as part of the escape.
  EXPECT_EQ(p.ui.Text(40), "a\xA0" "b\xA0\r\nc");
}

// Single-line fields take any stored text whole: nothing is cut at Qt's
// default of 32767 characters.
TEST(WindowFrame, LongTextsAreNeverCut) {
  Probe p(kTemplate);
  p.show();
  // A Cyrillic letter is one byte in cp1251, so this makes 65536 bytes, a little over twice Qt's
  // default limit.
  const std::string text = Cp("Ж") + std::string(65535, 'x');
  p.ui.SetText(10, text);
  EXPECT_EQ(p.ui.Text(10), text);
  QTest::keyClicks(p.ui.Control(10), "yz");
  EXPECT_EQ(p.ui.Text(10).size(), text.size() + 2);
}

// Read-only fields keep their texts readable for the program and the user,
// and refuse what is typed.
TEST(WindowFrame, ReadOnlyEditsRefuseTyping) {
  Probe multi(WindowTemplate{3, "", 140, 60, kMulti});
  Probe single(kTemplate);
  // The same steps run on a multi-line and a single-line edit, which are different Qt widgets
  // behind the same calls.
  for (auto [p, id] : {std::pair{&multi, 40}, std::pair{&single, 10}}) {
    p->show();
    p->ui.SetText(id, "kept");
    EXPECT_FALSE(p->ui.IsReadOnly(id));
    p->ui.SetReadOnly(id, true);
    EXPECT_TRUE(p->ui.IsReadOnly(id));
    QTest::keyClicks(p->ui.Control(id), "typed");
    EXPECT_EQ(p->ui.Text(id), "kept") << id;
    p->ui.SetReadOnly(id, false);
    // Typing works again here, so the keys before were refused by the read-only state and not lost
    // on the way. Only a difference is checked, because the caret decides where the mark lands.
    QTest::keyClicks(p->ui.Control(id), "!");
    EXPECT_NE(p->ui.Text(id), "kept") << id;
  }
  EXPECT_THROW(single.ui.SetReadOnly(11, true), FrameError);  // a button holds no text
  EXPECT_THROW(single.ui.IsReadOnly(12), FrameError);
}

TEST(WindowFrame, ThreeStateCheckBoxReadsAllThreeStates) {
  Probe p(WindowTemplate{3, "", 140, 60, kMulti});
  p.show();
  EXPECT_EQ(p.ui.CheckState(41), 0);
  auto* box = p.ui.Get<QCheckBox>(41);
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    seen.push_back(p.ui.CheckState(41));
  }
  // These numbers are not Qt's: in Qt::CheckState 1 is partially checked and 2 is checked, and a
  // plain tristate QCheckBox goes to partial first. A cast from checkState() would swap the two.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));  // clear, checked, indeterminate, clear
  p.ui.SetCheckState(41, 2);
  EXPECT_EQ(p.ui.CheckState(41), 2);
}

// Ids 50 to 52 and 60 to 62 have no gaps, so each run can be wired as a family by its first id and
// a count. Lists 80 and 82 differ in sorting, so one set of entries shows both orders.
const ControlSpec kGrid[] = {
    {50, Kind::Edit, "", {2, 2, 40, 10}},
    {51, Kind::Edit, "", {2, 14, 40, 10}},
    {52, Kind::Edit, "", {2, 26, 40, 10}},
    {60, Kind::Button, "x", {50, 2, 10, 10}},
    {61, Kind::Button, "x", {50, 14, 10, 10}},
    {62, Kind::Button, "x", {50, 26, 10, 10}},
    {70, Kind::VScroll, "", {70, 2, 10, 80}},
    {80, Kind::ComboList, "", {90, 2, 40, 60}, kNoAnchor, kSorted},
    {81, Kind::ListBox, "", {90, 20, 40, 40}},
    {82, Kind::ComboList, "", {90, 62, 40, 60}},
};

TEST(WindowFrame, FamiliesTellTheRowOrTheControl) {
  Probe p(WindowTemplate{4, "", 140, 90, kGrid});
  // ByRow hands over the offset from the first id and Which the id itself: typing in 52 reports 52
  // - 50 = 2, while a click on 61 reports 61.
  const Event<Probe> events[] = {
      {50, On::TextChanged, ByRow<Probe>{&Probe::OnRow}, 3},
      {60, On::Clicked, Which<Probe>{&Probe::OnWhich}, 3},
  };
  p.ui.Connect<Probe>(&p, events);
  p.show();
  QTest::keyClicks(p.ui.Control(52), "7");
  QTest::keyClicks(p.ui.Control(50), "1");
  QTest::mouseClick(p.ui.Control(61), Qt::LeftButton);
  EXPECT_EQ(p.rows, (std::vector<int>{2, 0}));
  EXPECT_EQ(p.ids, (std::vector<int>{61}));
}

TEST(WindowFrame, ScrollBarReportsEachAction) {
  Probe p(WindowTemplate{4, "", 140, 90, kGrid});
  const Event<Probe> events[] = {{70, On::Scrolled, &Probe::OnScroll}};
  p.ui.Connect<Probe>(&p, events);
  p.ui.SetScrollRange(70, 0, 189);
  // This runs after Connect and yet adds nothing to the scrolls checked below: only the user's
  // actions are reported, not the program's.
  p.ui.SetScrollPos(70, 50);
  p.show();
  auto* bar = p.ui.Get<QScrollBar>(70);
  bar->setFocus();
  // The bar starts at 50, so the line steps meet no limit. Home and End come last because they
  // take the thumb to the ends, where a further step that way would change nothing.
  for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_End})
    QTest::keyClick(bar, k);
  std::vector<ScrollAction> actions;
  for (const auto& [a, pos] : p.scrolls) actions.push_back(a);
  EXPECT_EQ(actions, (std::vector<ScrollAction>{ScrollAction::LineDown, ScrollAction::LineUp, ScrollAction::PageDown,
                                                ScrollAction::PageUp, ScrollAction::Top, ScrollAction::Bottom}));
  EXPECT_EQ(p.scrolls[0].second, 51);

  // Dragging the thumb reports where it is.
  p.scrolls.clear();
  p.ui.SetScrollPos(70, 0);
  QStyleOptionSlider opt;
  // Where the thumb lies depends on the style, so the style is asked, with an option that repeats
  // the bar's own range, value and steps. QScrollBar::initStyleOption is protected and cannot be
  // called from here.
  opt.initFrom(bar);
  opt.orientation = Qt::Vertical;
  opt.minimum = bar->minimum(), opt.maximum = bar->maximum();
  opt.sliderPosition = opt.sliderValue = bar->value();
  opt.pageStep = bar->pageStep(), opt.singleStep = bar->singleStep();
  const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
  QTest::mousePress(bar, Qt::LeftButton, {}, handle.center());
  QTest::mouseMove(bar, handle.center() + QPoint(0, 30));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, handle.center() + QPoint(0, 30));
  ASSERT_FALSE(p.scrolls.empty());
  // The last report is the one checked, as the number of reports during a drag is not fixed.
  EXPECT_EQ(p.scrolls.back().first, ScrollAction::Thumb);
  EXPECT_GT(p.scrolls.back().second, 0);
  EXPECT_EQ(p.scrolls.back().second, bar->sliderPosition());
}

TEST(WindowFrame, ListsKeepKeysAndSelections) {
  Probe p(WindowTemplate{4, "", 140, 90, kGrid});
  const Event<Probe> events[] = {{80, On::Activated, &Probe::OnPicked}};
  p.ui.Connect<Probe>(&p, events);
  for (const auto& [text, key] : {std::pair{"Сидоров", 3}, {"Абрамов", 1}, {"петров", 2}})
    p.ui.AddString(80, Cp(text), key);
  EXPECT_EQ(p.ui.ItemText(80, 0), Cp("Абрамов"));
  // In cp1251 byte order a small п comes after a capital С, so key 2 at index 1 shows that sorting
  // ignores letter case.
  EXPECT_EQ(p.ui.ItemKey(80, 1), 2);
  EXPECT_EQ(p.ui.Selection(80), -1);
  EXPECT_EQ(p.ui.SelectPrefix(80, Cp("СИД")), 2);
  EXPECT_EQ(p.ui.Selection(80), 2);
  // A miss returns -1 but leaves the earlier selection alone, so the return value and Selection
  // can differ.
  EXPECT_EQ(p.ui.SelectPrefix(80, Cp("Я")), -1);
  EXPECT_EQ(p.ui.Selection(80), 2);
  EXPECT_TRUE(p.picked.empty());  // the program's selection is no user's pick
  p.ui.SetSelection(80, -1);
  EXPECT_EQ(p.ui.Selection(80), -1);

  EXPECT_EQ(p.ui.AddString(81, Cp("b.txt")), 0);
  EXPECT_EQ(p.ui.AddString(81, Cp("a.txt")), 1);  // a list box keeps the order it was given
  EXPECT_EQ(p.ui.Selection(81), -1);
  p.ui.SetSelection(81, 1);
  EXPECT_EQ(p.ui.Selection(81), 1);
  EXPECT_EQ(p.ui.ItemText(81, 1), "a.txt");
  p.ui.ResetContent(81);
  EXPECT_EQ(p.ui.Count(81), 0);
}

// Filling all at once leaves what adding one by one leaves: sorted with
// letter case ignored and equal texts in the order given, or as given;
// keys with their entries, and nothing selected.
TEST(WindowFrame, EntriesAtOnceAsOneByOne) {
  Probe p(WindowTemplate{4, "", 140, 90, kGrid});
  const Event<Probe> events[] = {{80, On::Activated, &Probe::OnPicked}};
  p.ui.Connect<Probe>(&p, events);
  // In the sorted list 80 the keys must run 7, 1, 6, 2, 3, 4, 5: the empty text first, then two
  // spellings of one name and three of another, each in the order given.
  std::vector<ListEntry> entries;
  for (const auto& [text, key] : {std::pair{"Сидоров", 5}, {"абрамов", 1}, {"петров", 2}, {"", 7}, {"ПЕТРОВ", 3},
                                   {"Петров", 4}, {"Абрамов", 6}})
    entries.push_back({Cp(text), key});
  for (int id : {80, 81, 82}) {
    SCOPED_TRACE(id);
    p.ui.ResetContent(id);
    for (const ListEntry& e : entries) p.ui.AddString(id, e.text, e.key);
    std::vector<std::pair<std::string, int64_t>> oneByOne;
    for (int i = 0; i < p.ui.Count(id); ++i) oneByOne.emplace_back(p.ui.ItemText(id, i), p.ui.ItemKey(id, i));
    // Selected on purpose, so that -1 afterwards shows SetEntries dropping it. The entries added
    // one by one are still there too, so equal results mean SetEntries replaces and does not
    // append.
    p.ui.SetSelection(id, 2);
    p.ui.SetEntries(id, entries);
    std::vector<std::pair<std::string, int64_t>> atOnce;
    for (int i = 0; i < p.ui.Count(id); ++i) atOnce.emplace_back(p.ui.ItemText(id, i), p.ui.ItemKey(id, i));
    EXPECT_EQ(atOnce, oneByOne);
    EXPECT_EQ(p.ui.Selection(id), -1);
  }
  EXPECT_EQ(p.ui.ItemKey(80, 0), 7);
  EXPECT_EQ(p.ui.ItemKey(80, 1), 1);  // "абрамов" came before "Абрамов"
  EXPECT_EQ(p.ui.ItemKey(82, 0), 5);
  EXPECT_TRUE(p.picked.empty());
  EXPECT_THROW(p.ui.SetEntries(50, entries), FrameError);
}

TEST(Wiring, AnUnwiredQuestionFailsByName) {
  // The name has to reach the error text, as a signature alone would not tell which question was
  // left without an answer.
  Ask<int(int)> twice("twice");
  EXPECT_FALSE(twice.Wired());
  try {
    twice(2);
    ADD_FAILURE();
  } catch (const FrameError& e) {
    EXPECT_NE(std::string(e.what()).find("twice"), std::string::npos);
  }
  twice.Wire([](int v) { return 2 * v; });
  EXPECT_EQ(twice(21), 42);
}

TEST(ModelessWindow, OwnedByItsOpenerAndGoneWhenClosed) {
  auto* owner = new Probe(kTemplate);
  // A QPointer turns null when its object is destroyed, so it can be asked after the deletion; a
  // raw pointer could not.
  QPointer<ModelessWindow> a = new ModelessWindow(owner, kTemplate);
  QPointer<ModelessWindow> b = new ModelessWindow(owner, kTemplate);
  QPointer<ModelessWindow> child = new ModelessWindow(b, kTemplate);
  a->Open();
  b->Open();
  child->Open();
  EXPECT_TRUE(a->isVisible() && b->isVisible() && child->isVisible());
  EXPECT_FALSE(a->isModal());
  a->close();
  // No event loop runs here, so a deletion asked for through deleteLater would wait; this carries
  // out all pending ones at once.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(a.isNull());
  EXPECT_FALSE(b.isNull());
  // Qt deletes children together with their parent, so b goes with the owner and child with b,
  // without any events being sent.
  delete owner;  // closing the opener closes what it opened, and theirs
  EXPECT_TRUE(b.isNull());
  EXPECT_TRUE(child.isNull());
}

TEST(Seams, AnswersAreQueuedAndEverythingShownIsRecorded) {
  seams::Reset();
  seams::AnswerMessage(IDYES);
  EXPECT_EQ(MessageBox(nullptr, "Вопрос?", MsgButtons::YesNo), IDYES);
  // The single queued answer was used up by the first box, so this one falls back to cancel and is
  // listed under Messages and Unanswered both.
  EXPECT_EQ(MessageBox(nullptr, "Ещё?", MsgButtons::YesNoCancel, "Заголовок"), IDCANCEL);  // nobody answered
  ASSERT_EQ(seams::Messages().size(), 2u);
  EXPECT_EQ(seams::Messages()[0].title, "Kovra");
  EXPECT_EQ(seams::Messages()[1].title, "Заголовок");
  EXPECT_EQ(seams::Unanswered().size(), 1u);

  seams::AnswerFile("/tmp/report");
  seams::AnswerFile("");
  FileFilter txt{"Текстовые файлы (*.txt)", "txt"};
  // Answers are taken in the order they were queued. The first has no extension, so the filter's
  // txt is added to it.
  EXPECT_EQ(SaveFileName(nullptr, "Сохранить", txt, "Отчёт.txt"), "/tmp/report.txt");
  EXPECT_EQ(OpenFileName(nullptr, "Открыть", txt), "");
  ASSERT_EQ(seams::FileRequests().size(), 2u);
  EXPECT_TRUE(seams::FileRequests()[0].save);
  EXPECT_EQ(seams::FileRequests()[0].initialName, "Отчёт.txt");

  Probe p(kTemplate);
  EXPECT_EQ(RunModal(p), QDialog::Rejected);  // no driver: cancelled, recorded, never blocks
  ASSERT_EQ(seams::UnexpectedModals().size(), 1u);
  // The driver runs while the dialog is modal and has to close it, here by accepting; the same
  // window can be run again after its rejection.
  seams::DriveModal([](QDialog& d) { d.accept(); });
  EXPECT_EQ(RunModal(p), QDialog::Accepted);
  seams::Reset();
}

}  // namespace
}  // namespace kovra
