/*
 * Shows and edits the analyses of one sample. Loading fills analyses_, and edit_ is a working copy
 * of the entry at current_: the field handlers change edit_ and set modified_, while the list
 * keeps the record as loaded. Loading another sample or moving to another analysis first goes
 * through SettleChanges() and is given up when that returns false. Code that fills the controls
 * itself holds a WriteGuard on updating_, and the field handlers return at once while updating_ is
 * set, so that drawing does not count as typing.
 */
#include "pages/samples/WCDMain2_AnalysisEdit.h"

#include <algorithm>

#include "config/configuration.h"
#include "controls/WCEditInt.h"
#include "controls/date_text.h"
#include "db/login_context.h"
#include "db/samples.h"
#include "frame/Seams.h"
#include "frame/ServiceConnection.h"
#include "frame/UiText.h"
#include "frame/WriteGuard.h"
#include "frame/messages.h"
#include "pages/import/WCD_Import.h"
#include "pages/samples/analysis_edit_logic.h"
#include "pages/samples/samples_edit_logic.h"
#include "pages/shared/WCD_History.h"
#include "pages/shared/rights.h"
#include "pages/shared/value_import.h"

namespace kovra {
namespace {

using namespace analysis_edit;
using P = WCDMain2_AnalysisEdit;

constexpr int kGridTop = 104, kRowStep = 14;

// Built once, on the first call, from two fixed lists with the rows of the result grid made in a
// loop between them.
const std::vector<ControlSpec>& Controls() {
  static const std::vector<ControlSpec> controls = [] {
    std::vector<ControlSpec> c = {
        {kSampleGroup, Kind::Group, "Выбор образца", {7, 4, 250, 30}},
        {kSampleLabel, Kind::Label, "ID образца:", {14, 16, 44, 9}},
        {kSampleId, Kind::Edit, "", {60, 14, 70, 12}},
        {kLoad, Kind::Button, "=>", {134, 14, 22, 12}, kNoAnchor, kHidden},
        {kSampleInfo, Kind::ReadOnlyEdit, "", {162, 14, 88, 12}},
        {kGroup, Kind::Group, "Анализы", {7, 38, 586, 238}, kAnchorFill},
        {kTypeLabel, Kind::Label, "Тип:", {14, 52, 20, 9}},
        {kType, Kind::ComboList, "", {36, 50, 170, 13}},
        {kDateLabel, Kind::Label, "Дата", {214, 52, 20, 9}},
        {kDate, Kind::Custom, "", {236, 50, 72, 13}, kNoAnchor, kNone, &MakeDateField},
        {kFromClipboard, Kind::Button, "<=Из буфера обмена", {314, 50, 84, 13}},
        {kFromFile, Kind::Button, "<=Из файла", {402, 50, 56, 13}},
        {kPrevious, Kind::Button, "<-", {472, 50, 18, 13}, kNoAnchor, kHidden},
        {kNavigator, Kind::ComboList, "", {492, 50, 74, 13}, kNoAnchor, kHidden},
        {kNext, Kind::Button, "->", {568, 50, 18, 13}, kNoAnchor, kHidden},
        {kDescrLabel, Kind::Label, "Описание:", {14, 70, 40, 9}},
        {kDescr, Kind::MultiEdit, "", {56, 68, 530, 30}, kAnchorAcross},
    };
    // Each row takes one id from each of three runs, so row i has its value field at kFirstValue +
    // i. The event table and the row handlers count on these ids being consecutive. Row 2, for
    // example, lies at y = 104 + 14 * 2 = 132.
    for (int i = 0; i < kVisibleRows; ++i) {
      const int y = kGridTop + kRowStep * i;
      c.push_back({ResultLabelId(i), Kind::ReadOnlyEdit, "", {14, y, 92, 12}});
      c.push_back({kFirstValue + i, Kind::Edit, "", {108, y, 78, 12}});
      c.push_back({kFirstClear + i, Kind::Button, "x", {188, y, 14, 12}});
    }
    // The scroll bar ends level with the last row: rows are 14 apart but 12 high, so n rows take
    // up 14 * n - 2.
    const std::vector<ControlSpec> rest = {
        {kScroll, Kind::VScroll, "", {204, kGridTop, 10, kRowStep * kVisibleRows - 2}},
        {kFilesLabel, Kind::Label, "Файлы:", {224, kGridTop, 40, 9}},
        {kFiles, Kind::ListBox, "", {224, 114, 362, 138}, kAnchorFill},
        {kAddFile, Kind::Button, "+", {224, 256, 20, 14}, kAnchorBottomLeft},
        {kDeleteFile, Kind::Button, "x", {248, 256, 20, 14}, kAnchorBottomLeft},
        {kExtract, Kind::Button, "Извлечь", {272, 256, 50, 14}, kAnchorBottomLeft},
        {WCD_Import::kOpenButton, Kind::Button, WCD_Import::kOpenCaption, {196, 282, 70, 14}, kAnchorBottomRight,
         kHidden},
        {kHistory, Kind::Button, "История", {270, 282, 56, 14}, kAnchorBottomRight, kHidden},
        {kAnalyse, Kind::Button, "Анализировать", {330, 282, 70, 14}, kAnchorBottomRight},
        {kDelete, Kind::Button, "Удалить", {404, 282, 58, 14}, kAnchorBottomRight, kHidden},
        {kAdd, Kind::Button, "Добавить", {466, 282, 60, 14}, kAnchorBottomRight},
        {kSave, Kind::Button, "Сохранить", {530, 282, 62, 14}, kAnchorBottomRight},
    };
    c.insert(c.end(), rest.begin(), rest.end());
    return c;
  }();
  return controls;
}

const WindowTemplate& Template() {
  static const WindowTemplate t{148, nullptr, 600, 300, Controls()};
  return t;
}

// Ties the controls to their handlers. The two entries with kVisibleRows cover a whole run of ids,
// one per grid row, and their handlers are given the row in the window, not the index of the
// result.
const Event<P> kEvents[] = {
    {kLoad, On::Clicked, &P::LoadSampleAnalyses},
    {kPrevious, On::Clicked, &P::OnPrevious},
    {kNext, On::Clicked, &P::OnNext},
    {kNavigator, On::Activated, &P::OnNavigator},
    {kScroll, On::Scrolled, &P::OnScroll},
    {kFirstValue, On::TextChanged, ByRow<P>{&P::OnResultChanged}, kVisibleRows},
    {kFirstClear, On::Clicked, ByRow<P>{&P::OnClearResult}, kVisibleRows},
    {kType, On::Activated, &P::OnTypeSelected},
    {kDate, On::TextChanged, &P::OnDateChanged},
    {kDescr, On::TextChanged, &P::OnDescriptionChanged},
    {kAdd, On::Clicked, &P::OnAdd},
    {kSave, On::Clicked, &P::OnSave},
    {kDelete, On::Clicked, &P::OnDelete},
    {kAddFile, On::Clicked, &P::OnAddDocument},
    {kDeleteFile, On::Clicked, &P::OnDeleteDocument},
    {kExtract, On::Clicked, &P::OnExtractDocument},
    {kAnalyse, On::Clicked, &P::OnAnalyse},
    {kFromClipboard, On::Clicked, &P::ImportFromClipboard},
    {kFromFile, On::Clicked, &P::ImportFromFile},
    {kHistory, On::Clicked, &P::OnHistory},
    {WCD_Import::kOpenButton, On::Clicked, &P::OnImportFromTable},
};

const char kNoSampleId[] = "Не задан ID образца";
const char kNoSample[] = "Не найдено образца с данным ID";

// Read anew at each call and not kept in the page, so a check goes by the role the login holds at
// that moment.
RoleFlags Role() { return Login().currentUser.ROLE; }
const Configuration& Config() { return AppConfig(); }

}  // namespace

WCDMain2_AnalysisEdit::WCDMain2_AnalysisEdit(QWidget* parent)
    : Page(parent, Template()), documents_(this, ui, {kFiles, kAddFile, kDeleteFile, kExtract}, {}) {
  const CodeList& types = Config().list(AnalysisType);
  // The position in the code list is the type code itself: OnTypeSelected() stores the index
  // chosen as edit_.TYPE.
  for (int i = 0; i < types.count; ++i) ui.AddString(kType, types[i], i);
  ui.SetScrollRange(kScroll, 0, kLastFirstRow);
  UpdateAnalysisControlsVisibility();
  DrawResultRows(true);
  ui.Show(WCD_Import::kOpenButton, MayImportFromTable(Role()));
  // Connected last, so that filling and drawing the controls above reaches no handler.
  ui.Connect<P>(this, kEvents);
}

// The documents of a new analysis that was not saved lie in a folder of their own, which goes with
// the page.
WCDMain2_AnalysisEdit::~WCDMain2_AnalysisEdit() {
  if (unsavedNew()) DeleteDocumentFolder(DocumentsFolder());
}

// The folder depends on the state of the record: a new one not yet saved has no ID to name a
// folder by, so provisional_ stands in for it. Code that deletes the provisional folder must
// therefore ask for it while unsavedNew() still holds.
std::string WCDMain2_AnalysisEdit::DocumentsFolder() const {
  const std::string& data = Config().dataFolder;
  return unsavedNew() ? NewAnalysisDocumentsFolder(data, provisional_) : AnalysisDocumentsFolder(data, edit_.ID);
}

// False means that the work in hand goes on, and the caller must leave the page as it is. After
// true, a new record still unsaved has been taken off the list, so current_ and the list's size
// may have changed.
bool WCDMain2_AnalysisEdit::SettleChanges() {
  if (!MayEnd(SettleUnsavedWork(this, *this))) return false;
  ForgetNewRecord();
  return true;
}

void WCDMain2_AnalysisEdit::ForgetNewRecord() {
  if (!unsavedNew()) return;
  // Comes before EndNewRecord(), while DocumentsFolder() still gives the provisional folder and
  // not that of a stored analysis.
  DeleteDocumentFolder(DocumentsFolder());
  // The new record stands at the end of the list with ID 0; the test keeps a stored analysis from
  // being removed in its place.
  if (!analyses_.empty() && analyses_.back().ID == 0) analyses_.pop_back();
  EndNewRecord();
  modified_ = false;
  // With three stored analyses and the new one at index 3, current_ becomes 2. For an empty list
  // the upper bound is held at 0, as clamp needs bounds in order.
  current_ = std::clamp(current_, 0, std::max(0, static_cast<int>(analyses_.size()) - 1));
  edit_ = analyses_.empty() ? AnalysisRecord{} : analyses_[static_cast<size_t>(current_)];
  FillNavigator();
  ShowCurrentAnalysis();
  UpdateAnalysisControlsVisibility();
}

void WCDMain2_AnalysisEdit::OnImportFromTable() {
  // The signal is sent only when rows were imported; an empty list of ids passes without notice.
  if (const std::vector<uint64_t> ids = ImportFromTable(this); !ids.empty()) emit rowsImported(ids);
}

void WCDMain2_AnalysisEdit::OpenSample(uint64_t sampleId) {
  // Goes through the ID field, so a sample opened from outside takes the same path as one typed
  // in, the question about unsaved changes included.
  ui.SetText(kSampleId, std::to_string(sampleId));
  LoadSampleAnalyses();
}

QString WCDMain2_AnalysisEdit::UnsavedQuestion() const { return QString::fromUtf8(msg::kAnalysesChanged); }

// ---- showing ----

void WCDMain2_AnalysisEdit::SetCaption(bool newRecord) {
  ui.SetCaption(kGroup, newRecord ? QStringLiteral("Анализы [новая запись]") : QStringLiteral("Анализы"));
}

// Both flags and the caption are reset together. justAdded_ is what the rights checks of the field
// handlers look at, so from here on the role's ordinary limits apply to the shown analysis.
void WCDMain2_AnalysisEdit::EndNewRecord() {
  newRecord_ = false;
  justAdded_ = false;
  SetCaption(false);
}

// Fills the visible part of the grid: window row i shows result firstRow_ + i, so with firstRow_
// at 5 row 2 shows RES[7]. The record is a parameter because ClearAnalysisFields() draws an empty
// one while edit_ stays untouched.
void WCDMain2_AnalysisEdit::WriteRows(const AnalysisRecord& a, int type, bool withinCount) {
  WriteGuard guard(updating_);
  const auto rows = ResultRows(Config(), a, type, firstRow_, withinCount);
  for (int i = 0; i < kVisibleRows; ++i) {
    const size_t r = static_cast<size_t>(firstRow_ + i);
    // The text drawn is kept with the number behind it, and OnResultChanged() gives both to
    // TypedResult() along with what is in the field. A row past the end of RES counts as NO_VALUE.
    drawn_[static_cast<size_t>(i)] = {rows[static_cast<size_t>(i)].value, r < a.RES.size() ? a.RES[r] : NO_VALUE};
    ui.SetText(ResultLabelId(i), rows[static_cast<size_t>(i)].label);
    ui.SetText(kFirstValue + i, rows[static_cast<size_t>(i)].value);
    // A row is named by its result, or by its number while it has no name.
    const std::string& label = rows[static_cast<size_t>(i)].label;
    ui.SetAccessibleName(kFirstValue + i, label.empty() ? QStringLiteral("Результат %1").arg(firstRow_ + i + 1) : FromCp(label));
  }
}

// Draws the rows, the type and the date from edit_, or none of them where DrawsResultRows()
// refuses the role. Calling it again is also how a refused edit is undone on screen.
void WCDMain2_AnalysisEdit::DrawResultRows(bool withinCount) {
  if (!DrawsResultRows(Role(), newRecord_)) return;
  WriteGuard guard(updating_);
  WriteRows(edit_, edit_.TYPE, withinCount);
  ui.SetSelection(kType, edit_.TYPE);
  WriteDate(edit_.ADATE);
}

void WCDMain2_AnalysisEdit::WriteDate(const DbDate& date) {
  WriteGuard guard(updating_);
  // The text and its date are remembered as a pair before the field is set; OnDateChanged()
  // compares what is typed with them.
  dateWritten_ = {SetDateFieldText(date), date};
  ui.SetText(kDate, dateWritten_.text);
}

void WCDMain2_AnalysisEdit::FillNavigator() {
  WriteGuard guard(updating_);
  ui.ResetContent(kNavigator);
  const int n = static_cast<int>(analyses_.size());
  for (int i = 0; i < n; ++i) ui.AddString(kNavigator, NavigatorEntry(i, n, analyses_[static_cast<size_t>(i)].ID), i);
  // The entries have just been rebuilt, so the selection is set again; -1 selects nothing when
  // there are no analyses.
  ui.SetSelection(kNavigator, n ? current_ : -1);
}

// Empties the controls and what is remembered of them, not the data: edit_, analyses_ and current_
// are left for the caller to reset.
void WCDMain2_AnalysisEdit::ClearAnalysisFields() {
  WriteGuard guard(updating_);
  ui.SetSelection(kType, -1);
  documents_.Clear();
  ui.ResetContent(kNavigator);
  dateWritten_ = {};
  ui.SetText(kDate, "");
  ui.SetText(kDescr, "");
  WriteRows(AnalysisRecord{}, 0, false);  // no type selected counts as type 0
}

// Draws edit_, not the list entry, so the caller must have copied analyses_[current_] into it
// first. Once an analysis is drawn, modified_ is cleared: what is on screen then counts as
// unchanged.
void WCDMain2_AnalysisEdit::ShowCurrentAnalysis() {
  if (analyses_.empty()) {
    ClearAnalysisFields();
    return;
  }
  current_ = std::clamp(current_, 0, static_cast<int>(analyses_.size()) - 1);
  {
    WriteGuard guard(updating_);
    ui.SetSelection(kNavigator, current_);
    ui.SetText(kDescr, edit_.DESCR);
  }
  EnsureAnalysisDocumentsRoot(Config().dataFolder);
  // DocumentsFolder() goes by edit_.ID for a stored analysis, one more reason why edit_ must be
  // set before this call.
  documents_.Load(DocumentsFolder());
  DrawResultRows(true);
  modified_ = false;
}

void WCDMain2_AnalysisEdit::UpdateAnalysisControlsVisibility() {
  const RoleFlags role = Role();
  ui.SetCaption(kSampleLabel, QString::fromUtf8(SampleLabelText(role)));
  for (const ControlShown& c : AnalysisControlsVisibility(role, newRecord_, !analyses_.empty()))
    ui.Show(c.id, c.visible);
  // History needs both a stored list to pick from and the right to read it, so it is decided apart
  // from the controls above.
  ui.Show(kHistory, !analyses_.empty() && May(role, Right::ReadHistory));
}

void WCDMain2_AnalysisEdit::OnHistory() {
  if (!analyses_.empty()) ShowHistory(this, "analysis", edit_.ID);
}

// ---- loading and moving ----

void WCDMain2_AnalysisEdit::LoadSampleAnalyses() {
  // The ID is checked before anything is given up: a text that is no ID costs the user neither the
  // analyses shown nor unsaved changes.
  const std::optional<uint64_t> id = ParseSampleId(ui.Text(kSampleId));
  if (!id) {
    MessageBox(this, kNoSampleId);  // the analyses shown stay as they are
    return;
  }
  if (!SettleChanges()) return;
  // Everything of the old sample is cleared before the query, so a failed load leaves an empty
  // page and not the old analyses under a new ID.
  EndNewRecord();
  ClearAnalysisFields();
  analyses_.clear();
  current_ = 0;
  sampleId_.reset();
  edit_ = AnalysisRecord{};

  // sampleId_ is set only when the sample was found. It is also set for a user who may not read
  // analyses: the list stays empty, but the sample is known.
  if (LoadFrom(*id)) sampleId_ = *id;
  FillNavigator();
  // With no analyses edit_ stays the blank record set above.
  if (!analyses_.empty()) edit_ = analyses_.front();
  ShowCurrentAnalysis();
  modified_ = false;
  UpdateAnalysisControlsVisibility();
}

// A failed query and a missing sample both give false but have messages of their own, so the user
// can tell a database failure from a wrong ID.
bool WCDMain2_AnalysisEdit::SampleStillThere(uint64_t id) {
  DbConnection service;
  if (!OpenService(this, service, msg::kNoAnalysisData)) return false;
  bool exists = false;
  if (SampleExists(service.get(), id, exists) != 0) {
    MessageBox(this, QString::fromUtf8(msg::kNoAnalysisData));
    return false;
  }
  if (!exists) MessageBox(this, kNoSample);
  return exists;
}

bool WCDMain2_AnalysisEdit::LoadFrom(uint64_t id) {
  // Users who may not read analyses see none, but learn whether the sample
  // they will add to exists.
  if (!MayReadAnalyses(Role())) return SampleStillThere(id);
  DbConnection service;
  if (!OpenService(this, service, msg::kNoAnalysisData)) return false;
  int samples = 0;
  if (SelectSampleAnalyses(service.get(), id, analyses_, samples) != 0) {
    MessageBox(this, QString::fromUtf8(msg::kNoAnalysisData));
    return false;
  }
  // Samples are counted apart from analyses: a sample without any gives an empty list and still
  // true, while a count of 0 means that the ID itself is unknown. Several samples under one ID
  // bring a message, and the load stands.
  if (samples == 0) {
    MessageBox(this, kNoSample);
    return false;
  }
  if (samples > 1) MessageBox(this, QString::fromUtf8(ManySamplesMessage(Role())));
  return true;
}

// The shown analysis is the stored one again; a new one is gone.
void WCDMain2_AnalysisEdit::DropUnsavedChanges() {
  // The bounds test covers an empty list, where current_ is 0 but there is no entry to copy. For a
  // new record ForgetNewRecord() then sets edit_ once more, from the entry that takes its place.
  if (current_ >= 0 && current_ < static_cast<int>(analyses_.size())) edit_ = analyses_[static_cast<size_t>(current_)];
  modified_ = false;
  ForgetNewRecord();
}

// An index outside the list is brought to its nearest end: with four analyses -1 becomes 0 and 4
// becomes 3, so the handlers need not check for the ends. edit_ is overwritten, so changes must
// have been settled before the call.
void WCDMain2_AnalysisEdit::MoveTo(int index) {
  const int last = static_cast<int>(analyses_.size()) - 1;
  const int target = std::clamp(index, 0, std::max(last, 0));
  // Leaving the analysis added ends the work on it: a later save writes
  // the shown analysis as any stored one, never as the new one.
  if (target != current_) EndNewRecord();
  current_ = target;
  if (last >= 0) edit_ = analyses_[static_cast<size_t>(current_)];
  ShowCurrentAnalysis();
  UpdateAnalysisControlsVisibility();
}

// The target is named before the question: a new analysis left unsaved
// goes from the list.
void WCDMain2_AnalysisEdit::OnPrevious() {
  // Example: a new analysis is at index 3, so the target is 2. Settling removes it and sets
  // current_ to 2; counted only then, the target would be 1 and one analysis would be skipped.
  const int target = current_ - 1;
  if (SettleChanges()) MoveTo(target);
}

void WCDMain2_AnalysisEdit::OnNext() {
  // From a new analysis at the end the target lies past the list, and MoveTo() brings it back to
  // the last stored one.
  const int target = current_ + 1;
  if (SettleChanges()) MoveTo(target);
}

void WCDMain2_AnalysisEdit::OnNavigator(int index) {
  // The box already shows the entry the user picked, so when the move is given up the selection is
  // put back to the analysis still shown.
  if (!SettleChanges()) {
    WriteGuard guard(updating_);
    ui.SetSelection(kNavigator, current_);
    return;
  }
  MoveTo(std::max(index, 0));
}

void WCDMain2_AnalysisEdit::OnScroll(ScrollAction action, int thumb) {
  firstRow_ = ScrolledFirstRow(action, firstRow_, thumb);
  // The rows must be redrawn whenever firstRow_ changes: the handlers work out the result from
  // firstRow_ + row and compare with what drawn_ holds for that row.
  ui.SetScrollPos(kScroll, firstRow_);
  DrawResultRows(true);  // values typed before stay in the record, still to be saved
}

// ---- fields changed by the user ----

void WCDMain2_AnalysisEdit::OnResultChanged(int row) {
  if (updating_) return;
  const auto r = static_cast<size_t>(firstRow_ + row);
  // The grid can show more rows than the record has results; typing in such a row changes nothing.
  if (r >= edit_.RES.size()) return;
  const DrawnValue& drawn = drawn_[static_cast<size_t>(row)];
  const double value = TypedResult(ui.Text(kFirstValue + row), drawn.text, drawn.value);
  if (MayStoreResults(Role(), justAdded_)) {
    edit_.RES[r] = value;
    modified_ = true;
    return;
  }
  // Reached when the role may not store results: edit_ stays as it is. The flag is cleared before
  // the message, so the warning does not return with each further character, and the redraw brings
  // the stored value back.
  if (value != edit_.RES[r] && value > -1e30 && warningArmed_) {
    warningArmed_ = false;
    MessageBox(this, "Данному пользователю запрещено редактировать данные анализов.\nДанные анализов изменены не будут.");
    DrawResultRows(true);
  }
}

// Empties the field without a WriteGuard on purpose: the change has to reach OnResultChanged(),
// which checks the rights and updates the record as if the user had deleted the text.
void WCDMain2_AnalysisEdit::OnClearResult(int row) { ui.SetText(kFirstValue + row, ""); }

void WCDMain2_AnalysisEdit::OnTypeSelected(int index) {
  if (updating_ || index < 0) return;
  // Choosing the type already set is let through without a message. A refused choice is undone
  // under the guard, so that setting it back is not handled as a new choice.
  if (IsRestricted(Role(), justAdded_) && index != edit_.TYPE) {
    MessageBox(this, "Данному пользователю запрещено изменять тип анализов.\nТип анализов изменен не будет.");
    WriteGuard guard(updating_);
    ui.SetSelection(kType, edit_.TYPE);
    return;
  }
  // The results in RES stay as they are; only their rows are drawn anew for the other type.
  edit_.TYPE = index;
  modified_ = true;
  DrawResultRows(true);
}

void WCDMain2_AnalysisEdit::OnDateChanged() {
  if (updating_) return;
  // A text that reads as no date keeps the written one until the save
  // refuses it.
  const DbDate typed = TypedDate(ui.Text(kDate), dateWritten_.text, dateWritten_.date).value_or(dateWritten_.date);
  // Compared as dates, not as texts: a text that reads as no date has become the written date
  // above and brings no warning while the user is still typing.
  if (IsRestricted(Role(), justAdded_) && typed != dateWritten_.date) {
    MessageBox(this, "Данному пользователю запрещено изменять дату анализов.\nДата анализов изменена не будет.");
    WriteDate(dateWritten_.date);
    return;
  }
  edit_.ADATE = typed;
  modified_ = true;
}

void WCDMain2_AnalysisEdit::OnDescriptionChanged() {
  if (updating_) return;
  // Only the working copy changes; analyses_ keeps the earlier text, from which
  // DropUnsavedChanges() can restore it.
  edit_.DESCR = ui.Text(kDescr);
  modified_ = true;
}

}  // namespace kovra
