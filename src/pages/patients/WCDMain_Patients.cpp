/*
 * Shows patients in a list that is selected again from the database on each filter change, and
 * lets permitted roles add, delete and edit them. The rows and the records are kept apart: a list
 * row has the patient's ID as its key and an index into shown_ as its payload, and the list's
 * formatter looks the texts up there. Adding and editing run WCD_PatientEdit with a store callback
 * that writes to the database and then updates the list, so a failed write leaves the dialog open.
 * What is visible and which write is made depend on the role of the logged-in user.
 */
#include "pages/patients/WCDMain_Patients.h"

#include <algorithm>

#include "config/configuration.h"
#include "controls/CWListCtrl.h"
#include "controls/WCEditInt.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "frame/Seams.h"
#include "frame/LostCommit.h"
#include "frame/SaveWork.h"
#include "frame/ServiceConnection.h"
#include "frame/UiText.h"
#include "frame/messages.h"
#include "pages/patients/WCD_PatientEdit.h"
#include "pages/shared/WCD_History.h"
#include "pages/shared/document_store.h"
#include "pages/shared/rights.h"

namespace kovra {
namespace {

using namespace patients_ids;
constexpr unsigned kH = kHidden;

// Every control is hidden until the privileges show it. Anchors are
// captured in this order.
const ControlSpec kControls[] = {
    {kList, Kind::Custom, "", {2, 3, 373, 120}, kAnchorFill, kH, &CWListCtrl::Make},
    {kAdd, Kind::Button, "Добавить", {2, 126, 66, 14}, kAnchorBottomLeft, kH},
    {kDelete, Kind::Button, "Удалить", {2, 144, 66, 14}, kAnchorBottomLeft, kH},
    {kEdit, Kind::Button, "Редактировать", {2, 161, 66, 14}, kAnchorBottomLeft, kH},
    {kHistory, Kind::Button, "История", {2, 178, 66, 14}, kAnchorBottomLeft, kH},
    {kFilterGroup, Kind::Group, "Ограничить просматриваемое множество пациентов", {72, 126, 303, 102}, kAnchorBottomRight, kH},
    {kLNameLabel, Kind::Label, "Фамилия:", {84, 138, 44, 12}, kAnchorBottomRight, kH | kAlignRight},
    {kLName, Kind::Edit, "", {130, 136, 85, 14}, kAnchorBottomRight, kH},
    {kFNameLabel, Kind::Label, "Имя:", {81, 152, 47, 12}, kAnchorBottomRight, kH | kAlignRight},
    {kFName, Kind::Edit, "", {130, 152, 85, 14}, kAnchorBottomRight, kH},
    {kMNameLabel, Kind::Label, "Отчество:", {79, 168, 49, 12}, kAnchorBottomRight, kH | kAlignRight},
    {kMName, Kind::Edit, "", {130, 167, 85, 14}, kAnchorBottomRight, kH},
    {kBirthLabel, Kind::Label, "День Рожд.:", {91, 185, 53, 12}, kAnchorBottomRight, kH | kAlignRight},
    {kBirth, Kind::Custom, "", {146, 182, 104, 14}, kAnchorBottomRight, kH, &MakeIntervalField},
    {kDiagDateLabel, Kind::Label, "Д.Диагноза:", {91, 199, 53, 12}, kAnchorBottomRight, kH | kAlignRight},
    {kDiagDate, Kind::Custom, "", {146, 196, 104, 14}, kAnchorBottomRight, kH, &MakeIntervalField},
    {kDescrLabel, Kind::Label, "Опис.Диагн.: *", {225, 140, 59, 12}, kAnchorBottomRight, kH | kAlignRight},
    {kDescr, Kind::Edit, "", {286, 137, 78, 14}, kAnchorBottomRight, kH},
    {kCommentLabel, Kind::Label, "Коментарии: *", {226, 156, 58, 12}, kAnchorBottomRight, kH | kAlignRight},
    {kComment, Kind::Edit, "", {286, 153, 78, 14}, kAnchorBottomRight, kH},
    {kDiagGroup, Kind::Group, "Диагноз", {259, 170, 68, 40}, kAnchorBottomRight, kH},
    {kDiagNone, Kind::Radio, "не использ.", {264, 180, 60, 9}, kAnchorBottomRight, kH | kGroupStart},
    {kDiag0, Kind::Radio, "", {264, 189, 60, 9}, kAnchorBottomRight, kH},
    {kDiag1, Kind::Radio, "", {264, 199, 60, 9}, kAnchorBottomRight, kH},
    {kSexGroup, Kind::Group, "Пол", {334, 169, 32, 40}, kAnchorBottomRight, kH},
    {kSexNone, Kind::Radio, "---", {340, 178, 24, 9}, kAnchorBottomRight, kH | kGroupStart},
    {kMale, Kind::Radio, "М", {340, 187, 24, 9}, kAnchorBottomRight, kH},
    {kFemale, Kind::Radio, "Ж", {340, 196, 24, 9}, kAnchorBottomRight, kH},
    {kDaysLabel, Kind::Label, "Дней между диагн.и статусом от", {76, 215, 124, 12}, kAnchorBottomRight, kH | kAlignRight},
    {kDaysMin, Kind::Edit, "", {202, 212, 46, 14}, kAnchorBottomRight, kH},
    {kDaysToLabel, Kind::Label, "до", {256, 214, 16, 12}, kAnchorBottomRight, kH},
    {kDaysMax, Kind::Edit, "", {274, 212, 46, 14}, kAnchorBottomRight, kH},
    {kMark1, Kind::Label, "*", {217, 137, 8, 12}, kAnchorBottomRight, kH},
    {kMark2, Kind::Label, "*", {217, 153, 8, 12}, kAnchorBottomRight, kH},
    {kMark3, Kind::Label, "*", {217, 168, 8, 12}, kAnchorBottomRight, kH},
    {kMark4, Kind::Label, "*", {365, 138, 8, 12}, kAnchorBottomRight, kH},
    {kMark5, Kind::Label, "*", {365, 154, 8, 12}, kAnchorBottomRight, kH},
};
const WindowTemplate kTemplate{132, nullptr, 378, 230, kControls};

// Every filter control leads to Refresh, so each typed letter runs a new select.
const Event<WCDMain_Patients> kEvents[] = {
    {kAdd, On::Clicked, &WCDMain_Patients::OnAdd},
    {kDelete, On::Clicked, &WCDMain_Patients::OnDelete},
    {kEdit, On::Clicked, &WCDMain_Patients::OnEdit},
    {kList, On::DoubleClicked, &WCDMain_Patients::OnDoubleClick},
    {kList, On::HeaderClicked, &WCDMain_Patients::OnSortColumn},
    {kHistory, On::Clicked, &WCDMain_Patients::OnHistory},
    {kBirth, On::TextChanged, &WCDMain_Patients::Refresh},
    {kLName, On::TextChanged, &WCDMain_Patients::Refresh},
    {kFName, On::TextChanged, &WCDMain_Patients::Refresh},
    {kMName, On::TextChanged, &WCDMain_Patients::Refresh},
    {kDescr, On::TextChanged, &WCDMain_Patients::Refresh},
    {kDiagDate, On::TextChanged, &WCDMain_Patients::Refresh},
    {kComment, On::TextChanged, &WCDMain_Patients::Refresh},
    {kDaysMin, On::TextChanged, &WCDMain_Patients::Refresh},
    {kDaysMax, On::TextChanged, &WCDMain_Patients::Refresh},
    {kDiagNone, On::Clicked, &WCDMain_Patients::Refresh, 1},
    {kDiag0, On::Clicked, &WCDMain_Patients::Refresh, 2},
    {kSexNone, On::Clicked, &WCDMain_Patients::Refresh, 3},
};

// Asked anew at each use, so the page holds no copy of the role that could go stale.
RoleFlags Role() { return Login().currentUser.ROLE; }

}  // namespace

WCDMain_Patients::WCDMain_Patients(QWidget* parent) : Page(parent, kTemplate) {
  CWListCtrl* l = list();
  l->SetColumns(PatientListColumns());
  ui.SetAccessibleName(kList, QStringLiteral("Пациенты"));
  // The formatter gets a row's payload and reads shown_ at the time of the call, so it follows the
  // vector when Fill replaces it. A payload must therefore stay a valid index for as long as its
  // row exists.
  l->SetFormatter([this](int64_t shown, int column) {
    const Shown& s = shown_[static_cast<size_t>(shown)];
    return PatientCellText(s.record, s.view, column);
  });
  const CodeList& diagnoses = AppConfig().list(DiagnosisShort);
  ui.SetCaption(kDiag0, FromCp(diagnoses[0]));
  ui.SetCaption(kDiag1, FromCp(diagnoses[1]));
  // Index 0 is the first button of each group, the one that leaves the criterion out. Both are set
  // before Connect, so setting them cannot start a Refresh.
  ui.SetRadioIndex(kDiagNone, 0);
  ui.SetRadioIndex(kSexNone, 0);
  ui.Connect<WCDMain_Patients>(this, kEvents);

  PatientFilter all;
  InitPatientFilter(all);
  std::vector<PatientRecord> patients;
  // The first select is unfiltered. Without a connection the constructor returns before the
  // controls are shown, so the tab stays blank. A refused select only leaves the list empty: the
  // controls still appear, and changing the filter tries again.
  switch (Select(all, patients)) {
    case Selected::NoConnection:
      MessageBox(this, QString::fromUtf8(HasFullPatientView(Role()) ? msg::kNoUsersData : msg::kNoUserData));
      return;  // an empty page: nothing shown
    case Selected::Refused:
      MessageBox(this, QString::fromUtf8(msg::kNoUserData));
      break;
    case Selected::Ok:
      Fill(std::move(patients), RowViewFor(Role()));
      break;
  }
  for (int id : PatientsPageShown(Role())) ui.Show(id, true);
  // History has a right of its own, so its button is decided apart from the role's other controls.
  ui.Show(kHistory, May(Role(), Right::ReadHistory));
}

CWListCtrl* WCDMain_Patients::list() const { return ui.Get<CWListCtrl>(kList); }

// A row out of range, such as -1 for no selection, gives a shared empty record instead of failing.
// The reference is good only until shown_ changes: Fill replaces the vector, and InsertPatientRow
// may reallocate it.
const PatientRecord& WCDMain_Patients::RowPatient(int row) const {
  static const PatientRecord none;
  if (row < 0 || row >= list()->count()) return none;
  return shown_[static_cast<size_t>(list()->payload(row))].record;
}

WCDMain_Patients::Selected WCDMain_Patients::Select(const PatientFilter& f, std::vector<PatientRecord>& patients) {
  DbConnection service;
  // A connection that cannot be opened is told apart from a select that fails, because the callers
  // treat the page differently in the two cases.
  if (!OpenServiceConnection(service)) return Selected::NoConnection;
  int count = 0;
  const int rc = SelectPatients(f, service.get(), patients, count);
  return rc == 0 ? Selected::Ok : Selected::Refused;
}

void WCDMain_Patients::Fill(std::vector<PatientRecord> patients, PatientRowView view) {
  std::vector<Shown> shown;
  shown.reserve(patients.size());
  std::vector<ListRow> rows;
  rows.reserve(patients.size());
  for (PatientRecord& p : patients) {
    // The payload is the size before the record is added, which is the index it is about to get:
    // the third patient gets 2. The ID is read here because the next line moves the record away.
    rows.push_back({static_cast<int64_t>(p.ID), static_cast<int64_t>(shown.size())});
    shown.push_back({std::move(p), view});
  }
  // shown_ is replaced before the list gets its rows, so that a row formatted at once finds its
  // new record and not one of the old set.
  shown_ = std::move(shown);
  list()->SetRows(std::move(rows));
}

int WCDMain_Patients::InsertPatientRow(int position, const PatientRecord& patient, PatientRowView view) {
  // The record goes to the end of shown_ whatever the row's position, so the payloads of the other
  // rows stay right. With 5 records, a row inserted at position 0 gets payload 5.
  shown_.push_back({patient, view});
  return list()->InsertRow(position, {static_cast<int64_t>(patient.ID), static_cast<int64_t>(shown_.size() - 1)});
}

void WCDMain_Patients::Refresh() {
  PatientFilterTexts t;
  t.lname = ui.Text(kLName);
  t.fname = ui.Text(kFName);
  t.mname = ui.Text(kMName);
  t.birthInterval = ui.Text(kBirth);
  t.diagInterval = ui.Text(kDiagDate);
  t.diagDescr = ui.Text(kDescr);
  t.comment = ui.Text(kComment);
  t.daysMin = ui.Text(kDaysMin);
  t.daysMax = ui.Text(kDaysMax);
  t.diagIndex = ui.RadioIndex(kDiagNone);
  t.sexIndex = ui.RadioIndex(kSexNone);
  // The filter is built from the texts together with the set of fields this role is shown on this
  // page.
  const PatientFilter f = BuildPatientFilter(t, PatientFieldsShownTo(Role(), PatientFieldsPage::kPatients));

  std::vector<PatientRecord> patients;
  switch (Select(f, patients)) {
    case Selected::NoConnection:
      MessageBox(this, QString::fromUtf8(msg::kNoUserData));
      return;  // the rows stay as they were
    case Selected::Refused:
      // The old rows would not match the filter now on screen, so they are cleared before the user
      // is told.
      Fill({}, RowViewFor(Role()));
      MessageBox(this, QString::fromUtf8(msg::kNoUserData));
      return;
    case Selected::Ok:
      Fill(std::move(patients), RowViewFor(Role()));
      return;
  }
}

// The dialog stays open, as typed, until the patient is stored or the user
// gives up; a new patient given up leaves no documents behind.
void WCDMain_Patients::OnAdd() {
  PatientRecord fresh;
  // A new patient has no database ID yet, so a provisional one names the folder for documents
  // added while the dialog is open. The editor casts it back to 32 bits to find the same folder.
  const int32_t provisional = ProvisionalID();
  fresh.ID = static_cast<uint64_t>(provisional);
  WCD_PatientEdit dlg(fresh, WCD_PatientEdit::kNew, this);
  // The callback must be wired before the dialog runs. It holds `provisional` by reference, which
  // is fine because the dialog ends within this method.
  dlg.store.Wire([&](PatientRecord& r) { return StoreNew(r, provisional); });
  // The documents were written to the provisional folder as the user added them, so giving up has
  // to remove that folder. After a successful save StoreNew has already moved them.
  if (RunModal(dlg) != QDialog::Accepted) {
    const std::string folder = NewPatientDocumentsFolder(AppConfig().dataFolder, provisional);
    if (!DeleteDocumentFolder(folder))
      MessageBox(this, QStringLiteral("Не удалось удалить документы несохраненного пациента из папки %1.")
                           .arg(QString::fromStdString(folder)));
  }
  // The other pages read the patients again whatever became of the new one.
  emit patientsChanged();
}

bool WCDMain_Patients::StoreNew(PatientRecord& added, int32_t provisional) {
  // Clears the provisional ID before the insert. InsertPatientOn has to fill in the real one,
  // since the document folder and the list row below are built from it. If the insert fails, the
  // editor still has the provisional ID in its own record, so a second try starts from the same
  // state.
  added.ID = 0;
  if (RunSave(this, [&](MYSQL* c) { return InsertPatientOn(c, added); }) != 0) {
    MessageBox(this, FailureText("Не удалось добавить пациента"));
    return false;
  }
  const std::string& data = AppConfig().dataFolder;
  // The documents can move only after the insert, because the target folder is named by the new
  // ID. A problem here does not undo the patient: the row is added, the user is told, and the
  // result is still true, since another OK would insert the patient twice.
  const std::string problem =
      MoveDocuments(NewPatientDocumentsFolder(data, provisional), PatientDocumentsFolder(data, added.ID));
  InsertPatientRow(0, added, PatientRowView::Full);
  if (!problem.empty()) MessageBox(this, QString::fromStdString(problem));
  return true;
}

int WCDMain_Patients::SelectedRow() {
  const int row = list()->SelectedRow();
  if (row < 0) MessageBox(this, "Пациент не выбран");
  return row;
}

void WCDMain_Patients::OnDelete() {
  const int row = SelectedRow();
  if (row < 0) return;
  const CWListCtrl* l = list();
  const QString question = QStringLiteral("Убрать пациента %1 [%2; %3] из базы данных?")
                               .arg(l->ItemText(row, 0), l->ItemText(row, 1), l->ItemText(row, 3));
  if (MessageBox(this, question, MsgButtons::YesNo, QString()) != IDYES) return;
  // The ID comes from the row's key, so it is right under any sort order.
  const uint64_t id = static_cast<uint64_t>(list()->key(row));
  if (RunSave(this, [&](MYSQL* c) { return DeletePatientOn(c, id, 1); }) != 0) {
    MessageBox(this, FailureText("Не удалось убрать пациента из базы данных"));
    return;
  }
  // Only the row goes. Its record stays in shown_, because erasing it would shift the indexes that
  // later rows have as payloads.
  list()->DeleteItem(row);
}

void WCDMain_Patients::OnDoubleClick(int row) {
  // A double click outside the rows is ignored silently, where the button would say that no
  // patient is selected.
  if (row >= 0 && EditsOnDoubleClick(Role())) OnEdit();
}

void WCDMain_Patients::OnEdit() {
  const int row = SelectedRow();
  if (row < 0) return;
  const uint64_t id = static_cast<uint64_t>(list()->key(row));
  PatientRecord stored;
  // The editor starts from the record as stored now, not from shown_, which may be older and is
  // kept for display by privilege.
  switch (LookUpPatient(id, stored)) {
    case PatientLookup::Found: break;
    case PatientLookup::NoConnection: return;  // told already
    case PatientLookup::NotFound:
    case PatientLookup::Refused: MessageBox(this, QString::fromUtf8(msg::kNoUserData)); return;
  }
  WCD_PatientEdit dlg(stored, WCD_PatientEdit::kEdit, this);
  dlg.store.Wire([&](PatientRecord& r) { return StoreEdited(r, row); });
  RunModal(dlg);
}

bool WCDMain_Patients::StoreEdited(const PatientRecord& r, int row) {
  auto gone = [&] {
    MessageBox(this, "Пациент не найден в базе данных: возможно, его удалил другой пользователь.");
    return false;
  };
  switch (EditPathFor(Role())) {
    // Such a role has nothing to write, so the dialog may simply close.
    case PatientEditPath::None:
      return true;
    case PatientEditPath::FullRewrite: {
      bool unknown = false;
      // When it is unknown whether the commit went through, SettleWrite can use PatientLanded to
      // look for the record on another connection. If that leaves the outcome open too, the dialog
      // stays and no second message is shown.
      const int rc = SettleWrite(this, RunSave(this, [&](MYSQL* c) { return ReplacePatientOn(c, r); }), false,
                                 [&](MYSQL* again) { return PatientLanded(again, r); }, unknown);
      if (rc == kCommitUnknown) return false;  // told what the server holds
      if (rc == kRowGone) return gone();
      if (rc != 0) {
        MessageBox(this, FailureText("Не удается обновить данные в БД"));
        return false;
      }
      // The row is replaced at the same position, which gives it a fresh record in shown_ with the
      // view of this role. Deleting takes the selected row away, so it is selected again
      // afterwards.
      list()->DeleteItem(row);
      InsertPatientRow(row, r, RowViewFor(Role()));
      list()->SelectRow(row);
      return true;
    }
    // Only the status and its date are written, so only these two are copied to the shown record.
    // Copying all of `r` would show values the database did not get.
    case PatientEditPath::StatusOnly: {
      const int rc = RunSave(this, [&](MYSQL* c) {
        return UpdatePatientStatusOn(c, r.ID, static_cast<uint32_t>(r.CUR_STATUS), r.ST_DATE);
      });
      if (rc == kRowGone) return gone();
      if (rc != 0) {
        MessageBox(this, FailureText("Не удается измнеить данные в таблице"));
        return false;
      }
      PatientRecord& shown = shown_[static_cast<size_t>(list()->payload(row))].record;
      shown.CUR_STATUS = r.CUR_STATUS;
      shown.ST_DATE = r.ST_DATE;
      // The record was changed behind the list's back, so the list has to be told to show the row
      // again.
      list()->RowChanged(row);
      return true;
    }
  }
  // Reached only when the role's path is none of the cases above.
  return false;
}

void WCDMain_Patients::OnSortColumn(int column) { list()->SortByColumn(column); }

void WCDMain_Patients::OnHistory() {
  if (const int row = SelectedRow(); row >= 0) ShowHistory(this, "patients", static_cast<uint64_t>(list()->key(row)));
}

}  // namespace kovra
