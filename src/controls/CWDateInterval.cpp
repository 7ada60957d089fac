/*
 * Builds the two-calendar dialog from a constant control table and keeps both dates, their texts
 * and the window title in step. The constructor parses the given text into the two dates, connects
 * the buttons and has each panel show its date. After that, a panel's callback renews its own
 * side's text and rewrites the title from both. OK only accepts, leaving the dates for the caller
 * to read.
 */
#include "controls/CWDateInterval.h"

namespace kovra {
namespace {

namespace ct = calendar_template;

constexpr CalendarLayout kFromLayout{
    {.weekday = 1134, .grid = 1092, .dayNumber = 1061, .january = 1002, .february = 1028,
     .century = 1039, .tens = 1041, .units = 1051, .text = 1001, .today = 1005},
    12, 14, {27, 40, 53, 66, 79, 91},
    {12, 28, 45, 61}, 111,
    140, 14,
    205, 79,
    222, 239, 31,
    77, 216, 155, 215,
};
// Ids must stay clear of the From calendar's, whose highest is 1134 + 6 = 1140; the February run
// here starts right after it.
constexpr CalendarLayout kToLayout{
    {.weekday = 1247, .grid = 1205, .dayNumber = 1174, .january = 1003, .february = 1141,
     .century = 1152, .tens = 1154, .units = 1164, .text = 1004, .today = 1006},
    277, 14, {27, 40, 53, 66, 79, 91},
    {277, 293, 311, 327}, 111,
    405, 14,
    471, 79,
    487, 505, 31,
    343, 216, 421, 215,
};

// Group boxes first: later controls are drawn over them.
constexpr auto kControls = ct::Join(
    std::array<ControlSpec, 2>{{
        {-1, Kind::Group, "От", {8, 4, 252, 229}},
        {-1, Kind::Group, "До", {273, 4, 252, 229}},
    }},
    ct::Controls(kFromLayout), ct::Controls(kToLayout),
    std::array<ControlSpec, 4>{{
        {CWDateInterval::kCopyFromTo, Kind::Button, ">>", {258, 208, 16, 14}},
        {CWDateInterval::kCopyToFrom, Kind::Button, "<<", {258, 222, 16, 14}},
        {1, Kind::DefButton, "OK", {133, 241, 50, 14}},
        {2, Kind::Button, "Cancel", {368, 241, 50, 14}},
    }});
const WindowTemplate kTemplate{138, "Интервал дат", 533, 255, kControls};

const Event<CWDateInterval> kEvents[] = {
    {CWDateInterval::kCopyFromTo, On::Clicked, &CWDateInterval::OnCopyFromTo},
    {CWDateInterval::kCopyToFrom, On::Clicked, &CWDateInterval::OnCopyToFrom},
    {1, On::Clicked, &CWDateInterval::OnOK},
    {2, On::Clicked, &CWDateInterval::reject},
};

}  // namespace

const CalendarIds CWDateInterval::kFromIds = kFromLayout.ids;
const CalendarIds CWDateInterval::kToIds = kToLayout.ids;

// The panels keep references to the dates and busy, so the class must declare those before the
// panels.
CWDateInterval::CWDateInterval(QWidget* parent, std::string_view text)
    : Dialog(parent, kTemplate),
      fromPanel_(ui, kFromIds, from, busy, [this] { fromText = from.Text(); UpdateTitle(); }),
      toPanel_(ui, kToIds, to, busy, [this] { toText = to.Text(); UpdateTitle(); }) {
  // Parsing comes first because the field text and both Refresh calls read the dates.
  CalendarsFromIntervalText(text, from, to);
  ui.Connect<CWDateInterval>(this, kEvents);
  setFixedSize(size());
  busy = true;
  ui.SetText(kFromIds.text, from.Text());
  fromPanel_.Refresh();
  toPanel_.Refresh();
  busy = false;
}

void CWDateInterval::UpdateTitle() {
  setWindowTitle(QString::fromStdString(IntervalDialogTitle(fromText, toText)));
}

// The copied text arrives as typing in the other field; then the date itself.
void CWDateInterval::OnCopyFromTo() {
  // The field goes first, so that the assignment has the last word over whatever the typed text
  // was read as.
  ui.SetText(kToIds.text, ui.Text(kFromIds.text));
  to = from;
}

void CWDateInterval::OnCopyToFrom() {
  ui.SetText(kFromIds.text, ui.Text(kToIds.text));
  from = to;
}

void CWDateInterval::OnOK() { accept(); }

}  // namespace kovra
