#include "pages/patients/WCD_PatientEdit.h"

#include <QFile>

#include <algorithm>

#include "config/configuration.h"
#include "controls/WCEditInt.h"
#include "controls/date_text.h"
#include "db/login_context.h"
#include "frame/Seams.h"
#include "frame/UiText.h"

namespace kovra {
namespace {

enum : int {
  kCard = 1035, kLName = 1003, kFName = 1007, kMName = 1008, kMale = 1014, kFemale = 1015,
  kBirth = 1001, kDiagDate = 1011, kDiag0 = 1010, kDiag1 = 1012, kDiag2 = 1013, kDiag3 = 1016,
  kDescr = 1009, kStatus0 = 1019, kStatusDate = 1018, kComment = 1017, kDocuments = 1161,
  kAddDoc = 1005, kDeleteDoc = 1006, kExtractDoc = 1026, kOk = 1002, kCancel = 1004,
};
constexpr int kDiagButtons[] = {kDiag0, kDiag1, kDiag2, kDiag3};
constexpr int kStatusButtons[] = {kStatus0, 1020, 1030, 1031, 1032, 1033, 1034};
constexpr int kSexButtons[] = {kMale, kFemale};

constexpr unsigned kH = kHidden;
constexpr DlgRect Radio(int x, int y) { return {x, y, 58, 9}; }

const ControlSpec kControls[] = {
    {1036, Kind::Label, "Номер карты:", {2, 6, 54, 9}},
    {kCard, Kind::Edit, "", {58, 3, 76, 14}},
    {1022, Kind::Label, "Фамилия:", {17, 20, 39, 9}, kNoAnchor, kH},
    {kLName, Kind::Edit, "", {58, 18, 85, 14}, kNoAnchor, kH},
    {1023, Kind::Label, "Имя:", {17, 36, 39, 9}, kNoAnchor, kH},
    {kFName, Kind::Edit, "", {58, 34, 85, 14}, kNoAnchor, kH},
    {1024, Kind::Label, "Отчество:", {17, 51, 39, 9}, kNoAnchor, kH},
    {kMName, Kind::Edit, "", {58, 49, 85, 14}, kNoAnchor, kH},
    {1147, Kind::Group, "Пол", {161, 11, 32, 32}, kNoAnchor, kH},
    {kMale, Kind::Radio, "М", {167, 20, 22, 9}, kNoAnchor, kH | kGroupStart},
    {kFemale, Kind::Radio, "Ж", {167, 29, 22, 9}, kNoAnchor, kH},
    {1021, Kind::Label, "День Рождения:", {2, 67, 69, 9}, kNoAnchor, kH},
    {kBirth, Kind::Custom, "", {73, 64, 104, 14}, kNoAnchor, kH, &MakeDateField},
    {1027, Kind::Label, "Дата диагноза:", {76, 84, 64, 9}, kNoAnchor, kH},
    {kDiagDate, Kind::Custom, "", {142, 81, 104, 14}, kNoAnchor, kH, &MakeDateField},
    {1146, Kind::Group, "Тип", {2, 86, 68, 55}, kNoAnchor, kH},
    {kDiag0, Kind::Radio, "", Radio(7, 96), kNoAnchor, kH | kGroupStart},
    {kDiag1, Kind::Radio, "", Radio(7, 105), kNoAnchor, kH},
    {kDiag2, Kind::Radio, "", Radio(7, 115), kNoAnchor, kH},
    {kDiag3, Kind::Radio, "", Radio(7, 125), kNoAnchor, kH},
    {1025, Kind::Label, "Описание диагноза:", {269, 90, 90, 9}, kNoAnchor, kH},
    {kDescr, Kind::MultiEdit, "", {87, 100, 336, 50}, kNoAnchor, kH},
    {1148, Kind::Group, "Статус", {2, 147, 68, 83}, kNoAnchor, kH},
    {kStatus0, Kind::Radio, "", Radio(7, 157), kNoAnchor, kH | kGroupStart},
    {1020, Kind::Radio, "", Radio(7, 167), kNoAnchor, kH},
    {1030, Kind::Radio, "", Radio(7, 177), kNoAnchor, kH},
    {1031, Kind::Radio, "", Radio(7, 187), kNoAnchor, kH},
    {1032, Kind::Radio, "", Radio(7, 197), kNoAnchor, kH},
    {1033, Kind::Radio, "", Radio(7, 207), kNoAnchor, kH},
    {1034, Kind::Radio, "", Radio(7, 217), kNoAnchor, kH},
    {1029, Kind::Label, "Дата статуса:", {76, 161, 64, 9}, kNoAnchor, kH},
    {kStatusDate, Kind::Custom, "", {142, 158, 104, 14}, kNoAnchor, kH, &MakeDateField},
    {1028, Kind::Label, "Коментарии:", {293, 208, 60, 9}, kNoAnchor, kH},
    {kComment, Kind::MultiEdit, "", {87, 220, 336, 52}, kNoAnchor, kH},
    {1162, Kind::Group, "Дополнительные файлы", {211, 3, 212, 73}, kNoAnchor, kH},
    {kDocuments, Kind::ListBox, "", {221, 15, 195, 41}, kNoAnchor, kH},
    {kAddDoc, Kind::Button, "Добавить", {214, 60, 50, 14}, kNoAnchor, kH},
    {kDeleteDoc, Kind::Button, "Удалить", {266, 60, 50, 14}, kNoAnchor, kH},
    {kExtractDoc, Kind::Button, "Извлечь", {318, 60, 56, 14}, kNoAnchor, kH},
    {kOk, Kind::DefButton, "OK", {75, 281, 50, 14}, kNoAnchor, kH},
    {kCancel, Kind::Button, "Cancel", {291, 281, 50, 14}, kNoAnchor, kH},
};
const WindowTemplate kTemplate{139, "Пациент", 426, 297, kControls};

const Event<WCD_PatientEdit> kEvents[] = {
    {kOk, On::Clicked, &WCD_PatientEdit::OnOK},
    {kCancel, On::Clicked, &WCD_PatientEdit::reject},
    {kAddDoc, On::Clicked, &WCD_PatientEdit::OnAddDocument},
    {kDeleteDoc, On::Clicked, &WCD_PatientEdit::OnDeleteDocument},
    {kExtractDoc, On::Clicked, &WCD_PatientEdit::OnExtractDocument},
};

const FileFilter kDocumentFilter{"TXT-файлы (*.txt);;Все файлы (*)", "txt"};

RoleFlags Role() { return Login().currentUser.ROLE; }

std::string OnDisk(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

WCD_PatientEdit::WCD_PatientEdit(const PatientRecord& r, int mode_, QWidget* parent)
    : Dialog(parent, kTemplate), mode(mode_) {
  CopyPatientRecord(record, r);
  rules_ = EditRulesFor(Role(), mode == kNew);
  ui.Connect<WCD_PatientEdit>(this, kEvents);
  SetUpRadios();
  WriteControls();

  const std::string& dataFolder = AppConfig().dataFolder;
  EnsurePatientDocumentsRoot(dataFolder);
  LoadDocuments(documents, mode == kNew
                               ? NewPatientDocumentsFolder(dataFolder, static_cast<int32_t>(record.ID))
                               : PatientDocumentsFolder(dataFolder, record.ID));
  ListDocuments();

  setWindowTitle(FromCp(PatientEditTitle(record, Role())));
  ShowByPrivilege();
}

void WCD_PatientEdit::SetUpRadios() {
  const Configuration& cfg = AppConfig();
  diagnosisButtons_ = DiagnosisButtonsShown(cfg.list(Diagnosis).count);
  statusButtons_ = StatusButtonsShown(cfg.list(PatientStatus).count);
  for (int k = 0; k < 4; ++k) ui.SetCaption(kDiagButtons[k], FromCp(cfg.list(DiagnosisShort)[k]));
  for (int k = 0; k < 7; ++k) ui.SetCaption(kStatusButtons[k], FromCp(cfg.list(PatientStatusShort)[k]));
}

void WCD_PatientEdit::WriteControls() {
  ui.SetText(kLName, record.LNAME);
  ui.SetText(kFName, record.FNAME);
  ui.SetText(kMName, record.MNAME);
  ui.SetText(kBirth, SetDateFieldText(record.BDATE));
  ui.SetText(kDiagDate, SetDateFieldText(record.DIAG_DATE));
  ui.SetText(kStatusDate, SetDateFieldText(record.ST_DATE));
  // A stored code beyond the buttons shown checks none; OK keeps the code.
  ui.SetRadioIndex(kMale, RadioIndexOfCode(record.SEX, 2));
  ui.SetRadioIndex(kDiag0, RadioIndexOfCode(record.DIAG, diagnosisButtons_));
  ui.SetRadioIndex(kStatus0, RadioIndexOfCode(record.CUR_STATUS, statusButtons_));
  ui.SetText(kDescr, record.DIAG_DESCR);
  const CommentParts parts = SplitComment(record.COMMENT);
  ui.SetText(kComment, parts.comment);
  ui.SetText(kCard, parts.card);
}

void WCD_PatientEdit::ShowByPrivilege() {
  const std::vector<int> shown = PatientEditShown(Role(), mode == kNew);
  for (int id : PatientEditControls()) ui.Show(id, std::binary_search(shown.begin(), shown.end(), id));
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

void WCD_PatientEdit::ListDocuments() {
  ui.ResetContent(kDocuments);
  for (const std::string& name : documents.Names()) ui.AddString(kDocuments, name);
}

bool WCD_PatientEdit::ReadDate(int id, bool checked, DbDate& date) {
  const std::string text = ui.Text(id);
  if (!checked) {
    ParseDateFieldText(text, date);  // as read, whatever that is
    return true;
  }
  if (ReadStorableDate(text, date)) return true;
  const QString label = ui.Caption(id == kBirth ? 1021 : id == kDiagDate ? 1027 : 1029).remove(':');
  MessageBox(this, QStringLiteral("В поле «%1» не дата: «%2».\nВведите дату в виде день.месяц.год, например 5.3.2012.")
                       .arg(label, FromCp(text)));
  ui.Control(id)->setFocus();
  return false;
}

void WCD_PatientEdit::OnOK() {
  PatientRecord r = record;
  if (rules_.copiesPersonal) {
    r.LNAME = ui.Text(kLName);
    r.FNAME = ui.Text(kFName);
    r.MNAME = ui.Text(kMName);
    if (!ReadDate(kBirth, rules_.personalEditable(), r.BDATE)) return;
    if (!ReadDate(kDiagDate, rules_.personalEditable(), r.DIAG_DATE)) return;
    r.SEX = CodeOfRadio(ui.RadioIndex(kMale), record.SEX);
    r.DIAG = CodeOfRadio(ui.RadioIndex(kDiag0), record.DIAG);
    r.DIAG_DESCR = ui.Text(kDescr);
  }
  const int32_t status = CodeOfRadio(ui.RadioIndex(kStatus0), record.CUR_STATUS);
  if (rules_.copiesStatus) {
    if (!ReadDate(kStatusDate, rules_.statusDateEditable(), r.ST_DATE)) return;
    r.CUR_STATUS = status;
  } else if (status != record.CUR_STATUS) {
    MessageBox(this, "Данному пользователю запрещено изменять статус пациента.\nСтатус изменен не будет.");
    ui.SetRadioIndex(kStatus0, RadioIndexOfCode(record.CUR_STATUS, statusButtons_));
  }
  const std::string comment = ui.Text(kComment);
  r.COMMENT = JoinComment(comment, ui.Text(kCard));
  std::string problem = rules_.storesComment ? CommentProblem(comment) : std::string();
  if (problem.empty()) problem = PatientTextsProblem(r);
  if (!problem.empty()) {
    MessageBox(this, QString::fromStdString(problem));
    return;
  }
  record = std::move(r);
  accept();
}

void WCD_PatientEdit::OnAddDocument() {
  const QString path = OpenFileName(this, "Открыть", kDocumentFilter, "0");
  if (path.isEmpty()) return;
  const DocumentResult added = AddDocument(documents, OnDisk(path));
  if (!added.ok()) {
    MessageBox(this, QString::fromStdString(added.problem));
    return;
  }
  ui.AddString(kDocuments, added.name);
}

void WCD_PatientEdit::OnDeleteDocument() {
  const int selected = ui.Selection(kDocuments);
  if (selected < 0) {
    MessageBox(this, "Документ не выбран");
    return;
  }
  const std::string name = ui.ItemText(kDocuments, selected);
  const QString question = "Уничтожить из Базы Данных документ '" + FromCp(name) + "'?";
  if (MessageBox(this, question, MsgButtons::OkCancel, QString()) != IDOK) return;
  if (DeleteDocument(documents, name) == DeleteResult::kCannotDelete)
    MessageBox(this, "Не удается удалить документ '" + FromCp(name) + "' из папки " +
                         QString::fromStdString(documents.folder) + ".");
  ListDocuments();
}

void WCD_PatientEdit::OnExtractDocument() {
  const int selected = ui.Selection(kDocuments);
  if (selected < 0) {
    MessageBox(this, "Документ не выбран");
    return;
  }
  const QString path = SaveFileName(this, "Сохранить как", kDocumentFilter, "0");
  if (path.isEmpty()) return;
  const DocumentResult extracted = ExtractDocument(documents, ui.ItemText(kDocuments, selected), OnDisk(path));
  if (!extracted.ok()) MessageBox(this, QString::fromStdString(extracted.problem));
}

}  // namespace kovra
