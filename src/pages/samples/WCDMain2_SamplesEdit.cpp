/*
 * Lets the user pick a patient, step through that patient's samples and edit the one shown.
 * samples_ holds the loaded rows and current_ the position shown, while edit_ is a working copy
 * rebuilt from the row and the field texts when a field changes. shown_ keeps the texts as last
 * put on screen, so that a refused edit can be taken back. Stepping and clearing go through
 * SettleChanges first, which may ask about unsaved work and may shorten the list. Code that fills
 * controls holds a WriteGuard on updating_, and the sample field and location handlers return at
 * once while that flag is set.
 */
#include "pages/samples/WCDMain2_SamplesEdit.h"

#include <algorithm>

#include "config/configuration.h"
#include "controls/CWLocationTree.h"
#include "controls/WCEditInt.h"
#include "controls/location_paths.h"
#include "db/combined.h"
#include "db/login_context.h"
#include "db/samples.h"
#include "frame/Seams.h"
#include "frame/ServiceConnection.h"
#include "frame/UiText.h"
#include "frame/WriteGuard.h"
#include "frame/messages.h"
#include "pages/import/WCD_Import.h"
#include "pages/labels/WCD_Labels.h"
#include "pages/shared/WCD_History.h"
#include "pages/shared/document_store.h"
#include "pages/shared/rights.h"

namespace kovra {
namespace {
using namespace samples_ids;

// Everything but the patient group's frame, the last-name field and its
// label, the sample group's frame and the two "x" buttons starts hidden.
const ControlSpec kControls[] = {
    {kPatientGroup, Kind::Group, "Выбор пациента", {4, 2, 196, 164}},
    {kLNameLabel, Kind::Label, "Фамилия:", {10, 16, 58, 9}},
    {kLName, Kind::Edit, "", {70, 14, 112, 12}},
    {kMark1, Kind::Label, "*", {185, 16, 6, 9}, kNoAnchor, kHidden},
    {kFNameLabel, Kind::Label, "Имя:", {10, 32, 58, 9}, kNoAnchor, kHidden},
    {kFName, Kind::Edit, "", {70, 30, 112, 12}, kNoAnchor, kHidden},
    {kMark2, Kind::Label, "*", {185, 32, 6, 9}, kNoAnchor, kHidden},
    {kMNameLabel, Kind::Label, "Отчество:", {10, 48, 58, 9}, kNoAnchor, kHidden},
    {kMName, Kind::Edit, "", {70, 46, 112, 12}, kNoAnchor, kHidden},
    {kMark3, Kind::Label, "*", {185, 48, 6, 9}, kNoAnchor, kHidden},
    {kBirthLabel, Kind::Label, "День Рожд.:", {10, 64, 58, 9}, kNoAnchor, kHidden},
    {kBirth, Kind::Custom, "", {70, 62, 122, 12}, kNoAnchor, kHidden, &MakeIntervalField},
    {kDiagDateLabel, Kind::Label, "Д.Диагноза:", {10, 80, 58, 9}, kNoAnchor, kHidden},
    {kDiagDate, Kind::Custom, "", {70, 78, 122, 12}, kNoAnchor, kHidden, &MakeIntervalField},
    {kDiagDescrLabel, Kind::Label, "Опис.Диагн.: *", {10, 96, 58, 9}, kNoAnchor, kHidden},
    {kDiagDescr, Kind::Edit, "", {70, 94, 112, 12}, kNoAnchor, kHidden},
    {kMark4, Kind::Label, "*", {185, 96, 6, 9}, kNoAnchor, kHidden},
    {kCommentLabel, Kind::Label, "Коментарии: *", {10, 112, 58, 9}, kNoAnchor, kHidden},
    {kComment, Kind::Edit, "", {70, 110, 112, 12}, kNoAnchor, kHidden},
    {kMark5, Kind::Label, "*", {185, 112, 6, 9}, kNoAnchor, kHidden},
    {kPatients, Kind::ComboList, "", {10, 128, 182, 13}, kNoAnchor, kHidden | kSorted},
    {kClearPatient, Kind::Button, "x", {10, 146, 20, 14}},
    {kLoad, Kind::Button, "=>", {152, 146, 40, 14}, kNoAnchor, kHidden},

    {kSampleGroup, Kind::Group, "Образцы", {204, 2, 224, 200}},
    {kPrevious, Kind::Button, "<-", {210, 14, 22, 14}, kNoAnchor, kHidden},
    {kNavigator, Kind::ComboList, "", {234, 14, 164, 13}, kNoAnchor, kHidden},
    {kNext, Kind::Button, "->", {400, 14, 22, 14}, kNoAnchor, kHidden},
    {kTypeLabel, Kind::Label, "Тип", {210, 35, 108, 9}, kNoAnchor, kHidden},
    {kType, Kind::ComboList, "", {320, 33, 102, 13}, kNoAnchor, kHidden},
    {kSourceLabel, Kind::Label, "Источник", {210, 51, 108, 9}, kNoAnchor, kHidden},
    {kSource, Kind::ComboList, "", {320, 49, 102, 13}, kNoAnchor, kHidden},
    {kSDateLabel, Kind::Label, "Дата забора", {210, 67, 108, 9}, kNoAnchor, kHidden},
    {kSDate, Kind::Custom, "", {320, 65, 102, 12}, kNoAnchor, kHidden, &MakeDateField},
    {kRDateLabel, Kind::Label, "Дата выделение РНК", {210, 83, 108, 9}, kNoAnchor, kHidden},
    {kRDate, Kind::Custom, "", {320, 81, 102, 12}, kNoAnchor, kHidden, &MakeDateField},
    {kRnaqLabel, Kind::Label, "Количество РНК", {210, 99, 108, 9}, kNoAnchor, kHidden},
    {kRnaq, Kind::Edit, "", {320, 97, 60, 12}, kNoAnchor, kHidden},
    {kRinLabel, Kind::Label, "RIN", {210, 115, 108, 9}, kNoAnchor, kHidden},
    {kRin, Kind::Edit, "", {320, 113, 60, 12}, kNoAnchor, kHidden},
    {kStorDateLabel, Kind::Label, "Дата постановки на хранение", {210, 131, 108, 9}, kNoAnchor, kHidden},
    {kStorDate, Kind::Custom, "", {320, 129, 102, 12}, kNoAnchor, kHidden, &MakeDateField},
    {kLocTypeLabel, Kind::Label, "Условия хранения", {210, 147, 108, 9}, kNoAnchor, kHidden},
    {kLocType, Kind::ComboList, "", {320, 145, 102, 13}, kNoAnchor, kHidden},
    {kFormLabel, Kind::Label, "Форма хранения", {210, 163, 108, 9}, kNoAnchor, kHidden},
    {kForm, Kind::ComboList, "", {320, 161, 102, 13}, kNoAnchor, kHidden},
    {kClearSample, Kind::Button, "x", {210, 182, 20, 14}},
    {kAnalyses, Kind::Button, "Перейти к анализам >>>", {312, 182, 110, 14}, kNoAnchor, kHidden},

    {kTreeLabel, Kind::Label, "Место хранения:", {434, 4, 100, 9}, kNoAnchor, kHidden},
    {kTree, Kind::Custom, "", {434, 14, 122, 188}, kAnchorFill, kHidden, &MakeLocationTree},
    {kDescrLabel, Kind::Label, "Описание", {4, 208, 60, 9}, kAnchorBottomLeft, kHidden},
    {kDescr, Kind::MultiEdit, "", {4, 218, 484, 98}, kAnchorBottomAcross, kHidden},
    {kDelete, Kind::Button, "Удалить", {494, 302, 62, 14}, kAnchorBottomRight, kHidden},
    {kAdd, Kind::Button, "Добавить", {494, 218, 62, 14}, kAnchorBottomRight, kHidden},
    {kSave, Kind::Button, "Сохранить", {494, 236, 62, 14}, kAnchorBottomRight, kHidden},
    {kHistory, Kind::Button, "История", {494, 254, 62, 14}, kAnchorBottomRight, kHidden},
    {kLabels, Kind::Button, "Этикетки…", {494, 270, 62, 14}, kAnchorBottomRight, kHidden},
    {WCD_Import::kOpenButton, Kind::Button, WCD_Import::kOpenCaption, {494, 286, 62, 14}, kAnchorBottomRight, kHidden},
};
const WindowTemplate kTemplate{145, nullptr, 560, 320, kControls};

using W = WCDMain2_SamplesEdit;
// The patient filters share one handler and the sample fields another. Neither is told which
// control fired: OnSampleFieldChanged simply reads all the fields again. A new sample field needs
// a row here as well as in kCodeFields or kTextFields, otherwise its edits are not noticed.
const Event<W> kEvents[] = {
    {kBirth, On::TextChanged, &W::OnPatientFilterChanged},
    {kLName, On::TextChanged, &W::OnPatientFilterChanged},
    {kFName, On::TextChanged, &W::OnPatientFilterChanged},
    {kMName, On::TextChanged, &W::OnPatientFilterChanged},
    {kDiagDescr, On::TextChanged, &W::OnPatientFilterChanged},
    {kDiagDate, On::TextChanged, &W::OnPatientFilterChanged},
    {kComment, On::TextChanged, &W::OnPatientFilterChanged},
    {kPatients, On::Activated, &W::OnPatientSelected},
    {kLoad, On::Clicked, &W::OnLoadSamples},
    {kClearPatient, On::Clicked, &W::OnClearPatient},
    {kNext, On::Clicked, &W::OnNext},
    {kPrevious, On::Clicked, &W::OnPrevious},
    {kNavigator, On::Activated, &W::OnNavigator},
    {kType, On::Activated, &W::OnSampleFieldChanged},
    {kSource, On::Activated, &W::OnSampleFieldChanged},
    {kLocType, On::Activated, &W::OnSampleFieldChanged},
    {kForm, On::Activated, &W::OnSampleFieldChanged},
    {kSDate, On::TextChanged, &W::OnSampleFieldChanged},
    {kDescr, On::TextChanged, &W::OnSampleFieldChanged},
    {kRDate, On::TextChanged, &W::OnSampleFieldChanged},
    {kRnaq, On::TextChanged, &W::OnSampleFieldChanged},
    {kRin, On::TextChanged, &W::OnSampleFieldChanged},
    {kStorDate, On::TextChanged, &W::OnSampleFieldChanged},
    {kTree, On::SelectionChanged, &W::OnLocationChosen},
    {kAdd, On::Clicked, &W::OnAdd},
    {kSave, On::Clicked, &W::OnSave},
    {kDelete, On::Clicked, &W::OnDelete},
    {kClearSample, On::Clicked, &W::OnClearSampleFields},
    {kAnalyses, On::Clicked, &W::OnOpenAnalyses},
    {kHistory, On::Clicked, &W::OnHistory},
    {kLabels, On::Clicked, &W::OnLabels},
    {WCD_Import::kOpenButton, On::Clicked, &W::OnImportFromTable},
};

// The sample fields in the order they are read (SampleField).
struct CodeField {
  // Pairs a combo with the int member of SampleFieldTexts that holds its selection, so reading,
  // writing and restoring the fields can share one table.
  int id;
  int SampleFieldTexts::*member;
};
// The order of rows carries meaning. OnSampleFieldChanged turns a SampleField into an index: 0 to
// 3 land in this table, 4 to 8 in kTextFields. Moving or inserting a row without changing the enum
// to match would restore the wrong control after a refused edit.
constexpr CodeField kCodeFields[] = {{kType, &SampleFieldTexts::TYPE},
                                     {kSource, &SampleFieldTexts::SOURCETYPE},
                                     {kLocType, &SampleFieldTexts::LOCTYPE},
                                     {kForm, &SampleFieldTexts::SFORM}};
// The same pairing for fields held as text. Dates and numbers stay exactly as typed here; they are
// interpreted when the record is read from them.
struct TextField {
  int id;
  std::string SampleFieldTexts::*member;
};
// Continues the numbering after the four combos, so SampleField value 5 is row 1 here, kRDate. The
// description is left out on purpose: ReadEdited copies kDescr itself, and it takes no part in the
// refusal check.
constexpr TextField kTextFields[] = {{kSDate, &SampleFieldTexts::SDATE},
                                     {kRDate, &SampleFieldTexts::RDATE},
                                     {kStorDate, &SampleFieldTexts::STORDATE},
                                     {kRnaq, &SampleFieldTexts::RNAQ},
                                     {kRin, &SampleFieldTexts::RIN}};

}  // namespace

// The combos and the tree are filled before any sample can be shown, since showing one selects
// entries in them. Events are connected last, so nothing written during construction reaches a
// handler of this page. The role is read once, here, and the later rights checks use that copy.
WCDMain2_SamplesEdit::WCDMain2_SamplesEdit(QWidget* parent)
    : Page(parent, kTemplate), role_(Login().currentUser.ROLE),
      picker_(this, ui, updating_, PatientFieldsPage::kSamplesEditor,
              [](const PatientRecord& p, bool personal, bool full) { return PatientEntryText(p, personal, full); }) {
  ResetSampleRecord(edit_);
  FillCodeCombos();
  tree()->LoadLocations(AppConfig().dataFolder);
  FillPatientList();
  {
    WriteGuard guard(updating_);
    tree()->setCurrentItem(tree()->root());
  }
  UpdateVisibility();
  // Depends on the role alone, not on whether a sample is loaded.
  ui.Show(WCD_Import::kOpenButton, MayImportFromTable(role_));
  ui.Connect<W>(this, kEvents);
}

// An empty result raises no signal, so a receiver of rowsImported can count on at least one ID.
void WCDMain2_SamplesEdit::OnImportFromTable() {
  if (const std::vector<uint64_t> ids = ImportFromTable(this); !ids.empty()) emit rowsImported(ids);
}

// Relies on kControls building kTree with MakeLocationTree; another widget type under that ID
// would break the callers.
CWLocationTree* WCDMain2_SamplesEdit::tree() const { return ui.Get<CWLocationTree>(kTree); }

// Entry i of each combo is code i.
void WCDMain2_SamplesEdit::FillCodeCombos() {
  const Configuration& c = AppConfig();
  const CodeList& shortTypes = c.list(SampleTypeShort);
  // The count comes from SampleType but the texts from SampleTypeShort, so the two lists have to
  // match entry by entry for a short name to stand for the right code.
  for (int i = 0; i < c.list(SampleType).count; ++i) ui.AddString(kType, shortTypes[i]);
  const std::pair<int, CodeListId> lists[] = {
      {kSource, SampleSourceType}, {kLocType, SampleLocationType}, {kForm, SampleStorageFormType}};
  for (const auto& [id, list] : lists)
    for (int i = 0; i < c.list(list).count; ++i) ui.AddString(id, c.list(list)[i]);
  // Index 0 is a real code, so "nothing chosen" has to be -1.
  for (int id : {kType, kSource, kLocType, kForm}) ui.SetSelection(id, -1);
}

QString WCDMain2_SamplesEdit::UnsavedQuestion() const { return QString::fromUtf8(msg::kAnalysesChanged); }

// ---- showing and stepping ----

void WCDMain2_SamplesEdit::DropUnsavedChanges() {
  // The stored row replaces the working copy before a new record is forgotten, because
  // ForgetNewRecord returns early for a stored sample and would leave the dropped edits in edit_.
  if (hasSample()) edit_ = samples_[static_cast<size_t>(current_)];
  modified_ = false;
  ForgetNewRecord();
}

// A new record lives only here until its first save: left unsaved, it
// leaves nothing behind, on the server or in the list.
void WCDMain2_SamplesEdit::ForgetNewRecord() {
  // Makes the call harmless for stored samples and when repeated, so callers need not check the
  // mode first.
  if (!newRecord_) return;
  newRecord_ = justAdded_ = false;
  // ID 0 marks a row without a stored counterpart, and it is looked for at the end of the list. A
  // last row that already has an ID stays.
  if (hasSample() && samples_.back().ID == 0) samples_.pop_back();
  // With three rows and the third dropped, current_ goes from 2 to 1. With no rows left the inner
  // max turns -1 into 0, since std::clamp must not get an upper bound below the lower one.
  current_ = std::clamp(current_, 0, std::max(0, static_cast<int>(samples_.size()) - 1));
  if (hasSample()) edit_ = samples_[static_cast<size_t>(current_)];
  else ResetSampleRecord(edit_);
  SetSampleCaption(false);
  RefillNavigator();
  ShowCurrentSample();  // the fields stay on screen, as when a saved sample is left
}

// False means the caller must stop and change nothing. On true, a record still marked new has been
// removed, so samples_ may be shorter and current_ different: indexes worked out before the call
// have to be clamped again.
bool WCDMain2_SamplesEdit::SettleChanges() {
  if (!MayEnd(SettleUnsavedWork(this, *this))) return false;
  ForgetNewRecord();
  return true;
}

// The indexes may be one past either end; Navigate clamps them. The flag sets when justAdded_ is
// cleared: Next and the navigator clear it before unsaved work is settled, Previous afterwards.
// Code that consults justAdded_ during the settling, as the field rights check does, therefore
// sees a different value in the two cases.
void WCDMain2_SamplesEdit::OnNext() { Navigate(current_ + 1, true); }
void WCDMain2_SamplesEdit::OnPrevious() { Navigate(current_ - 1, false); }
void WCDMain2_SamplesEdit::OnNavigator(int index) { Navigate(index, true); }

// A cancelled question, or a refused save, leaves the page as it was.
void WCDMain2_SamplesEdit::Navigate(int index, bool clearJustAddedFirst) {
  // Kept so that a refusal can put back both the flag and the caption, which the next step may
  // already have cleared.
  const bool wasJustAdded = justAdded_;
  const QString caption = ui.Caption(kSampleGroup);
  if (clearJustAddedFirst) {
    justAdded_ = false;
    SetSampleCaption(false);
  }
  if (!SettleChanges()) {
    justAdded_ = wasJustAdded;
    ui.SetCaption(kSampleGroup, caption);
    WriteGuard guard(updating_);
    // When the move came from the navigator, the combo already displays the entry the user picked,
    // so it is set back to the sample still on screen.
    if (hasSample()) ui.SetSelection(kNavigator, current_);
    return;
  }
  if (!clearJustAddedFirst) {
    justAdded_ = false;
    SetSampleCaption(false);
  }
  // Clamped only now, against the list as settling left it. Example: from an unsaved third sample,
  // Next asks for index 3; once that row is forgotten two remain, and the index becomes 1.
  current_ = std::clamp(index, 0, std::max(0, static_cast<int>(samples_.size()) - 1));
  ShowCurrentSample();
}

// Reloads edit_ from the list, which discards edits not yet saved, so unsaved work must be settled
// or dropped beforehand. With an empty list just the fields are blanked; edit_ and modified_ are
// left to the caller.
void WCDMain2_SamplesEdit::ShowCurrentSample() {
  if (!hasSample()) {
    ClearSampleFields();
    return;
  }
  current_ = std::clamp(current_, 0, static_cast<int>(samples_.size()) - 1);
  WriteGuard guard(updating_);
  ui.SetSelection(kNavigator, current_);
  edit_ = samples_[static_cast<size_t>(current_)];
  WriteFieldTexts(SampleFieldsOf(edit_, {ui.Count(kType), ui.Count(kSource), ui.Count(kLocType), ui.Count(kForm)}));
  // Read back from the controls instead of keeping the texts just written. If a control reformats
  // its text, the later comparison then still sees an untouched field as unchanged.
  shown_ = FieldTexts();
  tree()->ShowLocationPath(edit_.LOCDESCR);
  ui.SetText(kDescr, edit_.DESCR);
  modified_ = false;
}

// Blanks the screen and nothing else: samples_, edit_ and modified_ keep their values.
// UnloadSamples resets those as well.
void WCDMain2_SamplesEdit::ClearSampleFields() {
  WriteGuard guard(updating_);
  for (int id : {kType, kLocType, kSource, kForm}) ui.SetSelection(id, -1);
  for (int id : {kSDate, kRDate, kStorDate, kRnaq, kRin, kDescr}) ui.SetText(id, "");
  ui.SetSelection(kNavigator, 0);
  tree()->ShowLocationPath(LocationPathOf({kLocationRootText}));
}

// Asks no question, so callers settle unsaved work first, as OnClearSampleFields does.
void WCDMain2_SamplesEdit::UnloadSamples() {
  samples_.clear();
  current_ = 0;
  ResetSampleRecord(edit_);
  {
    WriteGuard guard(updating_);
    ui.ResetContent(kNavigator);
  }
  ClearSampleFields();
  newRecord_ = justAdded_ = modified_ = false;
  SetSampleCaption(false);
  // Comes after the list and the flags are reset, because visibility is worked out from
  // hasSample() and newRecord_.
  UpdateVisibility();
}

// The fields go blank, and with them the sample: a later save has nothing
// to write over the stored one.
void WCDMain2_SamplesEdit::OnClearSampleFields() {
  if (SettleChanges()) UnloadSamples();
}

SampleFieldTexts WCDMain2_SamplesEdit::FieldTexts() const {
  SampleFieldTexts t;
  // The combo index is the code itself, with -1 for no choice.
  for (const CodeField& f : kCodeFields) t.*f.member = ui.Selection(f.id);
  for (const TextField& f : kTextFields) t.*f.member = ui.Text(f.id);
  return t;
}

void WCDMain2_SamplesEdit::WriteFieldTexts(const SampleFieldTexts& t) {
  // Also runs inside ShowCurrentSample's guard, which still has the tree and the description to
  // write afterwards. Guards must therefore nest: the inner one has to leave updating_ set when it
  // ends.
  WriteGuard guard(updating_);
  for (const CodeField& f : kCodeFields) ui.SetSelection(f.id, t.*f.member);
  for (const TextField& f : kTextFields) ui.SetText(f.id, t.*f.member);
}

void WCDMain2_SamplesEdit::RefillNavigator() {
  WriteGuard guard(updating_);
  ui.ResetContent(kNavigator);
  const int n = static_cast<int>(samples_.size());
  // Entries follow the order of samples_, because OnNavigator passes the chosen entry's position
  // on as an index into that list. Sorting this combo would open the wrong sample.
  for (int i = 0; i < n; ++i) ui.AddString(kNavigator, NavigatorText(i, n, samples_[static_cast<size_t>(i)].ID));
  ui.SetSelection(kNavigator, hasSample() ? current_ : -1);
}

void WCDMain2_SamplesEdit::UpdateVisibility() {
  // Without access to personal data the last-name field serves for an ID, so its label changes to
  // say so.
  if (!picker_.personal()) ui.SetCaption(kLNameLabel, "ID:");
  for (const auto& [id, shown] : SampleControlsShown(role_, hasSample(), newRecord_)) ui.Show(id, shown);
  // These two calls come after the general table so that their conditions have the last word.
  // Labels are held back while the record is new.
  ui.Show(kHistory, hasSample() && May(role_, Right::ReadHistory));
  ui.Show(kLabels, hasSample() && !newRecord_);
}

void WCDMain2_SamplesEdit::OnLabels() {
  // Takes the row from the list, not edit_, so edits that have not been saved do not get onto a
  // label.
  if (hasSample()) ShowSampleLabel(this, samples_[static_cast<size_t>(current_)]);
}

void WCDMain2_SamplesEdit::OnHistory() {
  if (hasSample()) ShowHistory(this, "samples", edit_.ID);
}

void WCDMain2_SamplesEdit::SetSampleCaption(bool newRecord) {
  ui.SetCaption(kSampleGroup, newRecord ? "Образцы [новая запись]" : "Образцы");
}

// ---- editing ----

// The edited record is the loaded one with the fields' final texts read
// over it: what was typed before the last key never counts.
FieldsRead WCDMain2_SamplesEdit::ReadEdited() {
  // Needs a loaded sample and a valid current_; the callers check for one. Starting from the
  // stored row each time means that half-typed values from earlier keystrokes cannot pile up in
  // edit_. The location is carried over from edit_, as otherwise typing in a field would undo a
  // place just chosen in the tree.
  SampleRecord r = samples_[static_cast<size_t>(current_)];
  r.LOCDESCR = edit_.LOCDESCR;  // the tree's choice is kept apart from the fields
  const FieldsRead read = ReadSampleFieldTexts(FieldTexts(), shown_, RestrictedSampleUser(role_, justAdded_), r);
  r.DESCR = ui.Text(kDescr);
  edit_ = std::move(r);
  return read;
}

// Rebuilds edit_ on each change. When the user's rights do not cover the changed field, a message
// is shown, the control gets its text back from shown_, and the record is read once more.
void WCDMain2_SamplesEdit::OnSampleFieldChanged() {
  if (updating_ || !hasSample()) return;
  modified_ = true;
  const FieldsRead read = ReadEdited();
  if (read.refused == SampleField::kNone) return;
  MessageBox(this, read.dateRefused()
                       ? "Данному пользователю запрещено изменять дату анализов.\nДата анализов изменена не будет."
                       : "Данному пользователю запрещено изменять тип анализов.\nТип анализов изменен не будет.");
  // The refused field shows its stored value again.
  WriteGuard guard(updating_);
  // Values below four index the combos, the rest the text fields after subtracting four. Value 6,
  // for example, gives text row 2, kStorDate.
  const size_t field = static_cast<size_t>(read.refused);
  if (field < std::size(kCodeFields)) {
    ui.SetSelection(kCodeFields[field].id, shown_.*kCodeFields[field].member);
  } else {
    const TextField& f = kTextFields[field - std::size(kCodeFields)];
    ui.SetText(f.id, shown_.*f.member);
  }
  // The first reading was made with the refused text in place; this one brings edit_ into line
  // with the restored field.
  ReadEdited();
}

// Two rights are involved: ChooseLocation to use the tree at all, and MoveSample to change the
// place of an existing sample. For a sample just added the first is enough.
void WCDMain2_SamplesEdit::OnLocationChosen() {
  if (updating_ || !hasSample() || !May(role_, Right::ChooseLocation)) return;
  modified_ = true;
  const std::string path = tree()->SelectedLocationPath();
  WriteGuard guard(updating_);
  if (May(role_, Right::MoveSample) || justAdded_) {
    edit_.LOCDESCR = path;
    tree()->ShowLocationPath(path);
    return;
  }
  // A sample with no stored place counts as standing at the root, so clicking the root is not a
  // move and brings no warning.
  const bool rootForNone = edit_.LOCDESCR.empty() && path == LocationPathOf({kLocationRootText});
  // The message appears while warnLocation_ is set and then switches it off, so repeated clicks do
  // not repeat it. With or without the message, edit_.LOCDESCR is not changed on this path.
  if (path != edit_.LOCDESCR && !rootForNone && warnLocation_) {
    MessageBox(this, "Данному пользователю запрещено изменять место хранения анализов.\n"
                     "Место хранения анализов изменено не будет.");
    tree()->ShowLocationPath(edit_.LOCDESCR);
    warnLocation_ = false;
  }
}

void WCDMain2_SamplesEdit::OnOpenAnalyses() {
  if (!hasSample()) return;
  SetSampleCaption(false);
  // Passes on the ID alone. Nothing is settled here: edits to the sample stay in edit_, with
  // modified_ as it was.
  emit analysesRequested(edit_.ID);
}

}  // namespace kovra
