/*
 * Runs a date dialog around one Calendar that the dialog shares by reference with its
 * CalendarPanel. A click changes the calendar and redraws the text, day grid and title; typing
 * changes the calendar and the title only. The shared busy flag tells the code's own writes to the
 * text field from the user's typing.
 */
#include "controls/CWDate.h"

#include <QAbstractButton>
#include <QLineEdit>

#include "frame/WriteGuard.h"

namespace kovra {
namespace {

namespace ct = calendar_template;

constexpr CalendarLayout kLayout{
    {.weekday = 1134, .grid = 1092, .dayNumber = 1061, .january = 1002, .february = 1028,
     .century = 1039, .tens = 1041, .units = 1051, .text = 1001, .today = 1005},
    7, 7, {20, 33, 46, 59, 72, 84},
    {7, 23, 40, 56}, 104,
    145, 7,
    223, 73,
    240, 257, 25,
    129, 210, 207, 209,
};

constexpr auto kControls = ct::Join(ct::Controls(kLayout), std::array<ControlSpec, 2>{{
    {1, Kind::DefButton, "OK", {77, 234, 50, 14}},
    {2, Kind::Button, "Cancel", {207, 234, 50, 14}},
}});
const WindowTemplate kTemplate{137, "Дата", 316, 255, kControls};

const Event<CWDate> kEvents[] = {
    {1, On::Clicked, &CWDate::OnOK},
    {2, On::Clicked, &CWDate::reject},
};

}  // namespace

// Copied from the layout that builds the controls, so the panel looks up the same ids the template
// uses.
const CalendarIds CWDate::kIds = kLayout.ids;

CalendarPanel::CalendarPanel(WindowFrame& ui, const CalendarIds& ids, Calendar& date, bool& busy,
                             std::function<void()> titleChanged)
    : ui_(ui), ids_(ids), date_(date), busy_(busy), titleChanged_(std::move(titleChanged)) {
  // Button firstId + k sends firstValue + k. January's id stands apart from the other months,
  // hence its own row: with february at 1028, button 1030 is k = 2 and picks month 4.
  struct Family {
    Pick pick;
    int firstId, count, firstValue;
  };
  const Family families[] = {
      {Pick::Month, ids.january, 1, 1},      {Pick::Month, ids.february, 11, 2},
      {Pick::DayNumber, ids.dayNumber, 31, 1}, {Pick::Century, ids.century, 2, 19},
      {Pick::Tens, ids.tens, 10, 0},         {Pick::Units, ids.units, 10, 0},
      {Pick::Cell, ids.grid, Calendar::kCells, 1},
  };
  QWidget* host = ui.host();
  for (const Family& f : families)
    for (int k = 0; k < f.count; ++k)
      if (auto* b = ui.Get<QAbstractButton>(f.firstId + k))
        QObject::connect(b, &QAbstractButton::clicked, host,
                         [this, pick = f.pick, value = f.firstValue + k] { OnPick(pick, value); });
  if (auto* b = ui.Get<QAbstractButton>(ids.today))
    QObject::connect(b, &QAbstractButton::clicked, host, [this] { OnToday(); });
  if (auto* e = ui.Get<QLineEdit>(ids.text))
    QObject::connect(e, &QLineEdit::textChanged, host, [this] { OnTyped(); });
}

void CalendarPanel::Refresh() {
  WriteGuard guard(busy_);
  // Limiting comes first so that the text, grid and title all show the limited date.
  date_.Limit();
  ui_.SetText(ids_.text, date_.Text());
  for (int cell = 0; cell < Calendar::kCells; ++cell) {
    const int day = date_.CellDay(cell);
    // A cell with day 0 keeps its old caption, which is not seen because the cell is hidden.
    if (day != 0) ui_.SetCaption(ids_.grid + cell, QString::number(day));
    ui_.Show(ids_.grid + cell, day != 0);
  }
  titleChanged_();
}

void CalendarPanel::OnPick(Pick family, int value) {
  WriteGuard guard(busy_);
  switch (family) {
    case Pick::Month: date_.PickMonth(value); break;
    case Pick::DayNumber: date_.PickDay(value); break;
    case Pick::Century: date_.PickCentury(value); break;
    case Pick::Tens: date_.PickTens(value); break;
    case Pick::Units: date_.PickUnits(value); break;
    case Pick::Cell: date_.PickCell(value); break;
  }
  Refresh();
}

void CalendarPanel::OnToday() {
  WriteGuard guard(busy_);
  date_.PickToday();
  Refresh();
}

void CalendarPanel::OnTyped() {
  // Setting the field from code raises textChanged as well; without this test Refresh would have
  // its own text read back as typing.
  if (busy_) return;
  // Read as typed, not limited and not redrawn: the field stays the user's.
  date_.ReadTyped(ui_.Text(ids_.text));
  titleChanged_();
}

CWDate::CWDate(QWidget* parent, std::string_view text)
    : Dialog(parent, kTemplate),
      date(CalendarFromDateText(text)),
      panel_(ui, kIds, date, busy, [this] { UpdateTitle(); }) {
  ui.Connect<CWDate>(this, kEvents);
  setFixedSize(size());
  // Raised before the first write because the panel is already connected to the field. It must
  // drop again afterwards, or OnTyped would ignore the user.
  busy = true;
  ui.SetText(kIds.text, date.Text());
  panel_.Refresh();
  busy = false;
}

void CWDate::UpdateTitle() { setWindowTitle(QString::fromStdString(DateDialogTitle(date))); }

// Nothing is read from the field here: clicks and edits have already updated date.
void CWDate::OnOK() { accept(); }

}  // namespace kovra
