/*
 * Edits the bounds of all results through a grid that shows kRows of them, starting at firstRow_.
 * criteria_ is the master copy: typing goes from the fields into it, while scrolling and clearing
 * rewrite the fields from it with busy_ raised, so that those writes are not read back. A search
 * derives the use flags on a copy of criteria_, takes samples from the samples page or from its
 * own select, keeps the matching analyses and hands the rest to a results window.
 */
#include "pages/search/WCDMain2_AnalysisSearch.h"

#include <array>

#include "config/configuration.h"
#include "controls/WCEditInt.h"
#include "controls/date_text.h"
#include "controls/matching.h"
#include "db/login_context.h"
#include "db/samples.h"
#include "frame/LongRead.h"
#include "frame/Seams.h"
#include "frame/WriteGuard.h"
#include "frame/messages.h"
#include "frame/scroll_rules.h"
#include "pages/results/ResultsReads.h"
#include "pages/search/search_logic.h"

namespace kovra {
namespace {

using namespace analysis_search_ids;

// Row 0 lies at y 88 and row 10 at 88 + 16 * 10 = 248.
constexpr int kRowTop = 88, kRowStep = 16;
constexpr DlgRect RowRect(int x, int row, int w) { return {x, kRowTop + kRowStep * row, w, 13}; }
// The name column: 1020 for the top row, then 1029 … 1038.
constexpr int NameId(int row) { return row == 0 ? kNames : kFirstName + row - 1; }

using S = WCDMain2_AnalysisSearch;
constexpr int32_t kCorner = ANCHOR_RIGHT | ANCHOR_BOTTOM;

constexpr auto kControls = [] {
  // 16 single controls and four columns of 11 rows make 60. The table is built at compile time, so
  // one control too many stops the build, but a size set too high leaves empty entries at the end.
  std::array<ControlSpec, 16 + 4 * S::kRows> c{};
  int n = 0;
  c[n++] = {kBySamples, Kind::Check, "использовать ограничения на образцы в поиске", {8, 6, 260, 10}};
  c[n++] = {-1, Kind::Group, "Ограничение на анализы", {4, 20, 552, 272}};
  c[n++] = {-1, Kind::Label, "Тип:", {12, 36, 22, 9}};
  c[n++] = {kType, Kind::ComboList, "", {36, 34, 200, 13}};
  c[n++] = {kDateLabel, Kind::Label, "Дата", {250, 36, 20, 9}};
  c[n++] = {kDate, Kind::Custom, "", {272, 34, 120, 13}, kNoAnchor, kNone, &MakeIntervalField};
  c[n++] = {kDescrLabel, Kind::Label, "Описание: *", {12, 54, 50, 9}};
  c[n++] = {kDescr, Kind::Edit, "", {64, 52, 200, 12}};
  c[n++] = {kStar, Kind::Label, "*", {266, 54, 8, 9}};
  // Headings over the two bound columns: without them the lower and the
  // upper bound cannot be told apart.
  c[n++] = {-1, Kind::Label, "от", {186, 76, 80, 9}};
  c[n++] = {-1, Kind::Label, "до", {270, 76, 80, 9}};
  for (int r = 0; r < S::kRows; ++r) c[n++] = {NameId(r), Kind::ReadOnlyEdit, "", RowRect(12, r, 170)};
  // Lower bounds take IDs 1039 to 1049 and upper bounds start at 1050, so a twelfth row would
  // collide with them.
  for (int r = 0; r < S::kRows; ++r) c[n++] = {kLower + r, Kind::Edit, "", RowRect(186, r, 80)};
  for (int r = 0; r < S::kRows; ++r) c[n++] = {kUpper + r, Kind::Edit, "", RowRect(270, r, 80)};
  for (int r = 0; r < S::kRows; ++r) c[n++] = {kClearRow + r, Kind::Button, "x", RowRect(354, r, 14)};
  // The height, 16 * 10 + 13 = 173, ends the bar level with the last row, at y 261.
  c[n++] = {kScroll, Kind::VScroll, "", {372, kRowTop, 10, kRowStep * (S::kRows - 1) + 13}};
  c[n++] = {kAllAnalyses, Kind::Check, "вывести все анализы для найденных образцов", {8, 298, 260, 10}};
  c[n++] = {kHiddenX, Kind::Button, "x", {272, 296, 22, 14}, kNoAnchor, kHidden};
  c[n++] = {kClear, Kind::Button, "x", {444, 302, 26, 14}, kCorner};
  c[n++] = {kSearch, Kind::Button, ">>>", {474, 302, 82, 14}, kCorner};
  return c;
}();
const WindowTemplate kTemplate{146, nullptr, 560, 320, kControls};

// A trailing count applies the entry to that many consecutive IDs. Bound handlers receive the
// control's ID, the clear handler its row. The two check boxes have no entry, as they are read
// when a search runs.
const Event<S> kEvents[] = {
    {kLower, On::TextChanged, Which<S>{&S::OnBoundChanged}, S::kRows},
    {kUpper, On::TextChanged, Which<S>{&S::OnBoundChanged}, S::kRows},
    {kClearRow, On::Clicked, ByRow<S>{&S::OnClearRow}, S::kRows},
    {kType, On::Activated, &S::OnTypeChanged},
    {kDate, On::TextChanged, &S::OnFieldsChanged},
    {kDescr, On::TextChanged, &S::OnFieldsChanged},
    {kScroll, On::Scrolled, &S::OnScroll},
    {kClear, On::Clicked, &S::OnClear},
    {kSearch, On::Clicked, &S::OnSearch},
};

}  // namespace

WCDMain2_AnalysisSearch::WCDMain2_AnalysisSearch(QWidget* parent)
    : Page(parent, kTemplate), criteria_(InitialAnalysisCriteria()) {
  // The blank entry means "any type" and shifts the rest: type 0 is entry 1.
  ui.AddString(kType, "");
  const Configuration& cfg = AppConfig();
  for (int i = 0; i < cfg.list(AnalysisType).count && i < kCodeListSize; ++i) ui.AddString(kType, cfg.list(AnalysisType)[i]);
  ui.SetSelection(kType, 0);
  ui.SetScrollRange(kScroll, 0, kLastFirstRow);
  // Connected only after the list and the scroll range are set, so filling them reaches no
  // handler.
  ui.Connect<S>(this, kEvents);
  WritePage();
}

// Row r shows result firstRow_ + r. With firstRow_ at most 189 and r at most 10, the index ends at
// 199, the last result.
void S::WriteGrid() {
  WriteGuard guard(busy_);
  const int k = ui.Selection(kType);
  const Configuration& cfg = AppConfig();
  for (int r = 0; r < kRows; ++r) {
    const int i = firstRow_ + r;
    // Results have names only for the first kResultTypes types; with the blank entry or a later
    // type the name column is emptied.
    ui.SetText(NameId(r), k >= 1 && k <= kResultTypes ? cfg.ResultName(k - 1, i) : std::string());
    ui.SetText(kLower + r, BoundText(criteria_.RESMin[static_cast<size_t>(i)]));
    ui.SetText(kUpper + r, BoundText(criteria_.RESMax[static_cast<size_t>(i)]));
  }
  MarkIgnored();
}

void S::MarkIgnored() {
  ui.MarkField(kDate, QString::fromStdString(IntervalNote(ui.Text(kDate))));
  for (int r = 0; r < kRows; ++r) {
    const BoundNotes n = ResultBoundNotes(ui.Text(kLower + r), ui.Text(kUpper + r));
    ui.MarkField(kLower + r, QString::fromStdString(n.lo));
    ui.MarkField(kUpper + r, QString::fromStdString(n.hi));
  }
}

void S::WritePage() {
  {
    WriteGuard guard(busy_);
    // Entry 0 is the blank one, so ATYPE 2 selects entry 3.
    ui.SetSelection(kType, criteria_.useATYPE ? static_cast<int>(criteria_.ATYPE) + 1 : 0);
    ui.SetText(kDate, criteria_.useADATE ? SetIntervalFieldText(criteria_.ADATEFrom, criteria_.ADATETo) : std::string());
    ui.SetText(kDescr, criteria_.ADESCRMask);
  }
  // Comes after the type is selected, because WriteGrid takes the result names from that
  // selection.
  WriteGrid();
  ui.SetScrollPos(kScroll, firstRow_);
}

void S::OnBoundChanged(int id) {
  // The grid's own writes stop here; reading them back would store displayed text over the exact
  // bounds.
  if (busy_) return;
  MarkIgnored();
  const bool lower = id < kUpper;
  const int row = id - (lower ? kLower : kUpper);
  auto& bounds = lower ? criteria_.RESMin : criteria_.RESMax;
  // With firstRow_ 20, ID 1052 is row 2 of the upper column and changes RESMax[22]. Storing on
  // each change is what lets OnScroll rewrite the fields without losing typed bounds.
  bounds[static_cast<size_t>(firstRow_ + row)] = ReadBound(ui.Text(id));
}

void S::OnFieldsChanged() {
  // Marks are renewed before the busy test, so a field emptied by the page also loses its mark.
  MarkIgnored();
  if (busy_) return;
  ReadAnalysisFields({ui.Selection(kType), ui.Text(kDate), ui.Text(kDescr)}, criteria_);
}

void S::OnTypeChanged() {
  OnFieldsChanged();
  // The result names depend on the type, so the grid is rewritten after the new type is stored.
  WriteGrid();
}

// Empties the row's bounds, as the other pages' "x" buttons empty theirs.
void S::OnClearRow(int row) {
  // The row is relative to the scroll position: row 3 with firstRow_ 50 clears result 53.
  criteria_.RESMin[static_cast<size_t>(firstRow_ + row)] = NO_VALUE;
  criteria_.RESMax[static_cast<size_t>(firstRow_ + row)] = NO_VALUE;
  WriteGrid();
}

void S::OnScroll(ScrollAction action, int position) {
  firstRow_ = NextScrollPosition(firstRow_, action, position, 0, kLastFirstRow);
  ui.SetScrollPos(kScroll, firstRow_);
  WritePage();
}

void S::OnClear() {
  criteria_ = InitialAnalysisCriteria();
  // The check boxes are not part of the criteria, so WritePage would leave them as they were.
  ui.SetChecked(kBySamples, false);
  ui.SetChecked(kAllAnalyses, false);
  WritePage();
}

AnalysisCriteria S::Criteria() {
  // The fields are read once more, then the flags are derived on a copy, so criteria_ keeps just
  // what was entered.
  OnFieldsChanged();
  AnalysisCriteria c = criteria_;
  DeriveAnalysisFlags(c);
  return c;
}

std::optional<AnalysisNarrowing> S::Narrowing() {
  AnalysisNarrowing n;
  n.criteria = Criteria();
  n.allAnalyses = ui.Checked(kAllAnalyses);
  return n;
}

std::optional<std::vector<SampleRecord>> S::FindSamples() {
  const AnalysisCriteria c = Criteria();
  std::vector<SampleRecord> found;
  if (ui.Checked(kBySamples)) {
    std::optional<std::vector<SampleRecord>> bySamples = samplesPage();
    // The samples could not be had, which is passed on as it is; an empty list would read as
    // "nothing found".
    if (!bySamples) return std::nullopt;
    found = std::move(*bySamples);
  } else {
    // Over a service connection: whoever sees this page may search, also
    // without read rights of their own on the samples.
    SampleFilter f;
    ClearSampleFilter(f);
    // Only the analysis half of the filter is filled, so this select does not narrow by the
    // sample's own fields.
    f.useAnalysis = 1;
    f.useATYPE = c.useATYPE, f.ATYPE = c.ATYPE;
    f.useADATE = c.useADATE, f.ADATEFrom = c.ADATEFrom, f.ADATETo = c.ADATETo;
    f.useADESCR = c.useADESCR, f.ADESCRMask = c.ADESCRMask;
    f.useEXTRADESCR = c.useEXTRADESCR, f.EXTRADESCRMask = c.EXTRADESCRMask;
    f.useRES = c.useRES, f.RESMin = c.RESMin, f.RESMax = c.RESMax;
    int count = 0;
    // Inside the lambda `c` is the connection and hides the criteria of the same name. A failed or
    // cancelled read leaves with nullopt, so a partly filled `found` is not used.
    if (ReadOnService(this, QStringLiteral("Поиск анализов…"), msg::kNoUserData,
                      [&](MYSQL* c) { return SelectSamples(f, c, found, count); }) != ReadOutcome::kDone)
      return std::nullopt;
  }
  // Both ways meet here, because the samples page has not looked at the analysis criteria.
  // Reloading comes after this step and so covers only the samples that stay.
  std::vector<SampleRecord> kept = KeepMatchingAnalyses(std::move(found), c);
  if (kept.empty()) MessageBox(this, QStringLiteral("Подходящих анализов не найдено"));
  else if (ui.Checked(kAllAnalyses) && ReloadAnalyses(this, kept) == ReadOutcome::kCancelled) return std::nullopt;
  return kept;
}

void S::OnSearch() {
  std::optional<std::vector<SampleRecord>> kept = FindSamples();
  // No message is needed: FindSamples has already told the user about an empty result.
  if (!kept || kept->empty()) return;
  auto* w = new WCDSamplesShow(this, std::move(*kept), results);
  w->SetSearchBounds(NarrowedBounds(SearchBounds{}, Criteria()));  // its plots draw them
  w->Open();
}

}  // namespace kovra
