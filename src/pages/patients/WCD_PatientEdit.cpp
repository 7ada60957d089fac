/*
 * Edits one patient record in a modal dialog whose visible and changeable fields depend on the
 * role and on whether the patient is new. The constructor copies the record, fills the controls
 * from it, applies the privileges and then remembers the controls' state, against which later
 * changes are judged. OK builds a second record from the controls, checks it and hands it to the
 * `store` callback the page has wired; the dialog closes only if that succeeds. Fields the rules
 * do not let the role store keep the values they had in the record.
 */
#include "pages/patients/WCD_PatientEdit.h"

#include <QFile>

#include <algorithm>

#include "config/configuration.h"
#include "controls/WCEditInt.h"
#include "controls/date_text.h"
#include "db/login_context.h"
#include "frame/Seams.h"
#include "frame/UiText.h"
#include "pages/shared/WCD_History.h"
#include "pages/shared/rights.h"

namespace kovra {
namespace {

using namespace patient_edit_ids;
// The position in each of these arrays is the code the button stands for, as the captions are
// taken from the code lists by the same index.
constexpr int kDiagButtons[] = {kDiag0, kDiag1, kDiag2, kDiag3};
constexpr int kStatusButtons[] = {kStatus0, kStatus1, kStatus2, kStatus3, kStatus4, kStatus5, kStatus6};
constexpr int kSexButtons[] = {kMale, kFemale};

constexpr unsigned kH = kHidden;
constexpr DlgRect Radio(int x, int y) { return {x, y, 58, 9}; }

const ControlSpec kControls[] = {
    {kCardLabel, Kind::Label, "Номер карты:", {2, 6, 54, 9}},
    {kCard, Kind::Edit, "", {58, 3, 76, 14}},
    {kLNameLabel, Kind::Label, "Фамилия:", {17, 20, 39, 9}, kNoAnchor, kH},
    {kLName, Kind::Edit, "", {58, 18, 85, 14}, kNoAnchor, kH},
    {kFNameLabel, Kind::Label, "Имя:", {17, 34, 39, 9}, kNoAnchor, kH},
    {kFName, Kind::Edit, "", {58, 34, 85, 14}, kNoAnchor, kH},
    {kMNameLabel, Kind::Label, "Отчество:", {17, 50, 39, 9}, kNoAnchor, kH},
    {kMName, Kind::Edit, "", {58, 49, 85, 14}, kNoAnchor, kH},
    {kSexGroup, Kind::Group, "Пол", {161, 11, 32, 32}, kNoAnchor, kH},
    {kMale, Kind::Radio, "М", {167, 20, 22, 9}, kNoAnchor, kH | kGroupStart},
    {kFemale, Kind::Radio, "Ж", {167, 29, 22, 9}, kNoAnchor, kH},
    {kBirthLabel, Kind::Label, "День Рождения:", {2, 67, 69, 9}, kNoAnchor, kH},
    {kBirth, Kind::Custom, "", {73, 64, 104, 14}, kNoAnchor, kH, &MakeDateField},
    {kDiagDateLabel, Kind::Label, "Дата диагноза:", {76, 84, 64, 9}, kNoAnchor, kH},
    {kDiagDate, Kind::Custom, "", {142, 81, 104, 14}, kNoAnchor, kH, &MakeDateField},
    {kDiagGroup, Kind::Group, "Тип", {2, 86, 68, 55}, kNoAnchor, kH},
    {kDiag0, Kind::Radio, "", Radio(7, 96), kNoAnchor, kH | kGroupStart},
    {kDiag1, Kind::Radio, "", Radio(7, 105), kNoAnchor, kH},
    {kDiag2, Kind::Radio, "", Radio(7, 115), kNoAnchor, kH},
    {kDiag3, Kind::Radio, "", Radio(7, 125), kNoAnchor, kH},
    {kDescrLabel, Kind::Label, "Описание диагноза:", {269, 90, 90, 9}, kNoAnchor, kH},
    {kDescr, Kind::MultiEdit, "", {87, 100, 336, 50}, kNoAnchor, kH},
    {kStatusGroup, Kind::Group, "Статус", {2, 147, 68, 83}, kNoAnchor, kH},
    {kStatus0, Kind::Radio, "", Radio(7, 157), kNoAnchor, kH | kGroupStart},
    {kStatus1, Kind::Radio, "", Radio(7, 167), kNoAnchor, kH},
    {kStatus2, Kind::Radio, "", Radio(7, 177), kNoAnchor, kH},
    {kStatus3, Kind::Radio, "", Radio(7, 187), kNoAnchor, kH},
    {kStatus4, Kind::Radio, "", Radio(7, 197), kNoAnchor, kH},
    {kStatus5, Kind::Radio, "", Radio(7, 207), kNoAnchor, kH},
    {kStatus6, Kind::Radio, "", Radio(7, 217), kNoAnchor, kH},
    {kStatusDateLabel, Kind::Label, "Дата статуса:", {76, 161, 64, 9}, kNoAnchor, kH},
    {kStatusDate, Kind::Custom, "", {142, 158, 104, 14}, kNoAnchor, kH, &MakeDateField},
    {kCommentLabel, Kind::Label, "Коментарии:", {293, 208, 60, 9}, kNoAnchor, kH},
    {kComment, Kind::MultiEdit, "", {87, 220, 336, 52}, kNoAnchor, kH},
    {kDocumentsGroup, Kind::Group, "Дополнительные файлы", {211, 3, 212, 73}, kNoAnchor, kH},
    {kDocuments, Kind::ListBox, "", {221, 15, 195, 41}, kNoAnchor, kH},
    {kAddDoc, Kind::Button, "Добавить", {214, 60, 50, 14}, kNoAnchor, kH},
    {kDeleteDoc, Kind::Button, "Удалить", {266, 60, 50, 14}, kNoAnchor, kH},
    {kExtractDoc, Kind::Button, "Извлечь", {318, 60, 56, 14}, kNoAnchor, kH},
    {kOk, Kind::DefButton, "OK", {75, 281, 50, 14}, kNoAnchor, kH},
    {kCancel, Kind::Button, "Cancel", {291, 281, 50, 14}, kNoAnchor, kH},
    {kHistory, Kind::Button, "История", {183, 281, 50, 14}, kNoAnchor, kH},
};
const WindowTemplate kTemplate{139, "Пациент", 426, 297, kControls};

const Event<WCD_PatientEdit> kEvents[] = {
    {kOk, On::Clicked, &WCD_PatientEdit::OnOK},
    {kCancel, On::Clicked, &WCD_PatientEdit::reject},
    {kAddDoc, On::Clicked, &WCD_PatientEdit::OnAddDocument},
    {kDeleteDoc, On::Clicked, &WCD_PatientEdit::OnDeleteDocument},
    {kExtractDoc, On::Clicked, &WCD_PatientEdit::OnExtractDocument},
    {kHistory, On::Clicked, &WCD_PatientEdit::OnHistory},
};

RoleFlags Role() { return Login().currentUser.ROLE; }

// What the user can change, to tell whether anything was.
constexpr int kWatched[] = {kCard, kLName, kFName, kMName, kMale, kFemale, kBirth, kDiagDate, kDiag0, kDiag1,
                            kDiag2, kDiag3, kDescr, kStatus0, kStatus1, kStatus2, kStatus3, kStatus4, kStatus5, kStatus6,
                            kStatusDate, kComment};

}  // namespace

WCD_PatientEdit::WCD_PatientEdit(const PatientRecord& r, int mode_, QWidget* parent)
    : Dialog(parent, kTemplate), mode(mode_),
      documents_(this, ui, {kDocuments, kAddDoc, kDeleteDoc, kExtractDoc},
                 {QStringLiteral("Открыть"), QStringLiteral("Сохранить как"), true}) {
  CopyPatientRecord(record, r);
  rules_ = EditRulesFor(Role(), mode == kNew);
  ui.Connect<WCD_PatientEdit>(this, kEvents);
  // Has to come before WriteControls, which needs the numbers of diagnosis and status buttons to
  // decide whether a stored code has a button.
  SetUpRadios();
  WriteControls();

  // Documents carry personal data: listed for a stored patient only to
  // those who see it, and for a new one to its author.
  documentsShown_ = mode == kNew || PatientDocumentsShown(Role());
  if (documentsShown_) {
    const std::string& dataFolder = AppConfig().dataFolder;
    EnsurePatientDocumentsRoot(dataFolder);
    // A new patient's record still has the provisional ID, so its documents go to a folder of
    // their own until the patient is stored.
    documents_.Load(mode == kNew ? NewPatientDocumentsFolder(dataFolder, static_cast<int32_t>(record.ID))
                                 : PatientDocumentsFolder(dataFolder, record.ID));
  }

  setWindowTitle(FromCp(PatientEditTitle(record, Role())));
  ShowByPrivilege();
  ui.Show(kHistory, mode == kEdit && May(Role(), Right::ReadHistory));
  // Taken last, when the controls are filled. Taken earlier, the values written by the constructor
  // itself would count as the user's changes.
  opened_ = ui.State(kWatched);
}

void WCD_PatientEdit::OnHistory() { ShowHistory(this, "patients", record.ID); }

void WCD_PatientEdit::SetUpRadios() {
  const Configuration& cfg = AppConfig();
  diagnosisButtons_ = DiagnosisButtonsShown(cfg.list(Diagnosis).count);
  statusButtons_ = StatusButtonsShown(cfg.list(PatientStatus).count);
  // Captions are set for all the buttons, including those that ShowByPrivilege hides for want of a
  // code.
  for (int k = 0; k < 4; ++k) ui.SetCaption(kDiagButtons[k], FromCp(cfg.list(DiagnosisShort)[k]));
  for (int k = 0; k < 7; ++k) ui.SetCaption(kStatusButtons[k], FromCp(cfg.list(PatientStatusShort)[k]));
}

void WCD_PatientEdit::WriteControls() {
  ui.SetText(kLName, record.LNAME);
  ui.SetText(kFName, record.FNAME);
  ui.SetText(kMName, record.MNAME);
  for (auto [id, date] : {std::pair{kBirth, &record.BDATE}, {kDiagDate, &record.DIAG_DATE}, {kStatusDate, &record.ST_DATE}}) {
    ui.SetText(id, SetDateFieldText(*date));
    // Reads the text back from the field instead of keeping the string written, as the field may
    // present it differently. ReadDate compares against this to tell an untouched date from a
    // typed one.
    writtenDates_[id] = ui.Text(id);
  }
  // A stored code beyond the buttons shown checks none; OK keeps the code.
  ui.SetRadioIndex(kMale, RadioIndexOfCode(record.SEX, 2));
  ui.SetRadioIndex(kDiag0, RadioIndexOfCode(record.DIAG, diagnosisButtons_));
  ui.SetRadioIndex(kStatus0, RadioIndexOfCode(record.CUR_STATUS, statusButtons_));
  ui.SetText(kDescr, record.DIAG_DESCR);
  // One database field has both the card number and the comment. They are split for the two
  // controls here and joined again in ReadRecord.
  const CommentParts parts = SplitComment(record.COMMENT);
  ui.SetText(kComment, parts.comment);
  ui.SetText(kCard, parts.card);
}

void WCD_PatientEdit::ShowByPrivilege() {
  const std::vector<int> shown = PatientEditShown(Role(), mode == kNew);
  // The binary search needs `shown` in ascending order, so PatientEditShown must return its IDs
  // sorted.
  for (int id : PatientEditControls()) ui.Show(id, std::binary_search(shown.begin(), shown.end(), id));
  // Follows the loop above, which would otherwise show these buttons again. With diagnosisButtons_
  // at 3, only the fourth button is hidden.
  for (int k = diagnosisButtons_; k < 4; ++k) ui.Show(kDiagButtons[k], false);
  for (int k = statusButtons_; k < 7; ++k) ui.Show(kStatusButtons[k], false);

  // What OK would not store is shown but cannot be changed.
  const bool personal = rules_.personalEditable();
  for (int id : {kLName, kFName, kMName, kBirth, kDiagDate, kDescr}) ui.SetReadOnly(id, !personal);
  for (int id : kSexButtons) ui.Enable(id, personal);
  for (int id : kDiagButtons) ui.Enable(id, personal);
  ui.SetReadOnly(kStatusDate, !rules_.statusDateEditable());
  for (int id : kStatusButtons) ui.Enable(id, rules_.statusButtonsEnabled());
  ui.SetReadOnly(kComment, !rules_.storesComment);
  ui.SetReadOnly(kCard, !rules_.storesComment);
}

// Puts the field's date into `date`, or names the field to the user and returns false when the
// text is no date. A field the user cannot edit never blocks OK: if its text cannot be read,
// `date` keeps the value it came with.
bool WCD_PatientEdit::ReadDate(int id, bool editable, DbDate& date) {
  const std::string text = ui.Text(id);
  const std::optional<DbDate> value = DateFieldValue(text, writtenDates_[id], date);
  if (!editable || value) {
    if (value) date = *value;
    return true;
  }
  // The message names the field by its label on the dialog, without the colon.
  const QString label = ui.Caption(id == kBirth ? kBirthLabel : id == kDiagDate ? kDiagDateLabel : kStatusDateLabel).remove(':');
  MessageBox(this, QStringLiteral("В поле «%1» не дата: «%2».\nВведите дату в виде день.месяц.год, например 5.3.2012.")
                       .arg(label, FromCp(text)));
  ui.Control(id)->setFocus();
  return false;
}

bool WCD_PatientEdit::ReadRecord(PatientRecord& r) {
  // Starts from the stored record, so whatever the rules skip below is handed on unchanged, the ID
  // included.
  r = record;
  if (rules_.copiesPersonal) {
    r.LNAME = ui.Text(kLName);
    r.FNAME = ui.Text(kFName);
    r.MNAME = ui.Text(kMName);
    if (!ReadDate(kBirth, rules_.personalEditable(), r.BDATE)) return false;
    if (!ReadDate(kDiagDate, rules_.personalEditable(), r.DIAG_DATE)) return false;
    // The stored code is the fallback for when no button is checked. A code without a button thus
    // survives an OK instead of being replaced.
    r.SEX = CodeOfRadio(ui.RadioIndex(kMale), record.SEX);
    r.DIAG = CodeOfRadio(ui.RadioIndex(kDiag0), record.DIAG);
    r.DIAG_DESCR = ui.Text(kDescr);
  }
  // Read even when the role may not store it, so that an attempt to change it can be noticed.
  const int32_t status = CodeOfRadio(ui.RadioIndex(kStatus0), record.CUR_STATUS);
  if (rules_.copiesStatus) {
    if (!ReadDate(kStatusDate, rules_.statusDateEditable(), r.ST_DATE)) return false;
    r.CUR_STATUS = status;
  } else if (status != record.CUR_STATUS) {
    MessageBox(this, "Данному пользователю запрещено изменять статус пациента.\nСтатус изменен не будет.");
    // Puts the button back to the stored status and goes on, so the other changes are still saved.
    // `r` already has the old status from the copy at the top.
    ui.SetRadioIndex(kStatus0, RadioIndexOfCode(record.CUR_STATUS, statusButtons_));
  }
  const std::string comment = ui.Text(kComment);
  r.COMMENT = JoinComment(comment, ui.Text(kCard));
  // A comment this role cannot store is not checked by itself, since the user could not correct
  // it. The check of the whole record runs only if this one found nothing, so one problem is shown
  // at a time.
  std::string problem = rules_.storesComment ? CommentProblem(comment) : std::string();
  if (problem.empty()) problem = PatientTextsProblem(r);
  if (!problem.empty()) {
    MessageBox(this, QString::fromStdString(problem));
    return false;
  }
  return true;
}

void WCD_PatientEdit::OnOK() { SaveUnsavedChanges(); }

// A record the page could not store leaves the dialog open as it is.
bool WCD_PatientEdit::SaveUnsavedChanges() {
  PatientRecord r;
  // `store` may alter `r`, as it does when a new patient gets an ID. `record` takes it over only
  // after success, so a failed try leaves the provisional ID, and with it the document folder, in
  // place.
  if (!ReadRecord(r) || !store(r)) return false;
  record = std::move(r);
  accept();
  return true;
}

bool WCD_PatientEdit::HasUnsavedChanges() const {
  // Documents added to a new patient count as unsaved work even when no field was touched, because
  // giving up deletes them. For a stored patient only the watched controls count.
  if (mode == kNew && documents_.store().count() > 0) return true;
  return ui.State(kWatched) != opened_;
}

QString WCD_PatientEdit::UnsavedQuestion() const { return QStringLiteral("Данные пациента изменены.\nСохранить данные?"); }

}  // namespace kovra
