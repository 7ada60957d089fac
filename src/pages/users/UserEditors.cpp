/*
 * Builds two modal forms from control tables, one for a whole user record and one for a set of
 * privilege bits, and turns what is typed or ticked back into data. The user form fills its
 * controls from a copy of the record, remembers their state, and on OK reads them into a fresh
 * record, checks it and hands it with the password to the store callback, which the caller must
 * wire before an addition or edit can be confirmed. Only a successful store updates the public
 * record and closes the form. The privilege form checks nothing: it unpacks a mask into boxes and
 * packs it again on OK.
 */
#include "pages/users/UserEditors.h"

#include <QCheckBox>

#include "db/records.h"
#include "frame/Seams.h"
#include "frame/UiText.h"
#include "pages/users/users_logic.h"

namespace kovra {
namespace {

using namespace user_edit_ids;

// Checks in screen order: bits 0, 1, then bit 11, then 2 … 10.
constexpr int kScreenBits[kRoleBits] = {0, 1, 11, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr int kCheckTop = 117, kCheckStep = 11;

// The row is a place on the screen, not a privilege bit: row 2 holds bit 11, at y = 117 + 11 * 2 =
// 139. Row 11 ends at 248, just inside the group box, which ends at 251.
constexpr DlgRect CheckRect(int row) { return {16, kCheckTop + kCheckStep * row, 230, 10}; }

const ControlSpec kUserEdit[] = {
    {-1, Kind::Label, "имя пользователя для входа в систему", {7, 9, 150, 9}},
    {kId, Kind::Edit, "", {160, 7, 160, 12}},
    {-1, Kind::Label, "пароль пользователя для входа в систему", {7, 25, 150, 9}},
    {kPassword, Kind::Password, "", {160, 23, 160, 12}},
    {-1, Kind::Label, "фамилия", {7, 41, 150, 9}},
    {kLName, Kind::Edit, "", {160, 39, 160, 12}},
    {-1, Kind::Label, "имя", {7, 57, 150, 9}},
    {kFName, Kind::Edit, "", {160, 55, 160, 12}},
    {-1, Kind::Label, "очество", {7, 73, 150, 9}},
    {kMName, Kind::Edit, "", {160, 71, 160, 12}},
    {-1, Kind::Label, "должность", {7, 89, 150, 9}},
    {kPosition, Kind::Edit, "", {160, 87, 160, 12}},
    {-1, Kind::Group, "Привилегии", {7, 102, 313, 149}},
    {1017, Kind::Check, "добавлять пациентов", CheckRect(0)},
    {1018, Kind::Check, "добавлять образцы", CheckRect(1)},
    {kBit11, Kind::Check, "добавлять анализы", CheckRect(2)},
    {1019, Kind::Check, "изменять место хранения образцов", CheckRect(3)},
    {1020, Kind::Check, "изменять результаты анализов", CheckRect(4)},
    {1021, Kind::Check, "изменять статус пациента", CheckRect(5)},
    {1022, Kind::Check, "изменять любые данные пациента", CheckRect(6)},
    {1023, Kind::Check, "изменять любые данные образцов/анализов", CheckRect(7)},
    {1024, Kind::Check, "просмотр всех данных, кроме персональных", CheckRect(8)},
    {1025, Kind::Check, "просмотр всех данных пользователей", CheckRect(9)},
    {1026, Kind::Check, "читать/изменять данные пользователей", CheckRect(10)},
    {1027, Kind::Check, "суперпользователь", CheckRect(11)},
    {kClear, Kind::Button, "x", {298, 116, 16, 12}},
    {1, Kind::DefButton, "OK", {105, 258, 50, 14}},
    {2, Kind::Button, "Cancel", {175, 258, 50, 14}},
};
const WindowTemplate kUserEditTemplate{134, "Пользователь", 327, 279, kUserEdit};

const Event<WCD_UserEdit> kUserEditEvents[] = {
    {1, On::Clicked, &WCD_UserEdit::OnOK},
    {2, On::Clicked, &WCD_UserEdit::reject},
    {kClear, On::Clicked, &WCD_UserEdit::OnClearBits},
};

// Here row and bit coincide, since the picker has no box for bit 11: bit 10 sits at y = 18 + 11 *
// 10 = 128.
constexpr DlgRect PrivRect(int bit) { return {16, 18 + 11 * bit, 200, 10}; }

const ControlSpec kPrivEdit[] = {
    {-1, Kind::Group, "Привилегии", {7, 7, 216, 136}},
    {1017, Kind::Check, "добавлять пациентов", PrivRect(0)},
    {1018, Kind::Check, "добавлять анализы", PrivRect(1)},
    {1019, Kind::Check, "изменять место хранения аназизов", PrivRect(2)},
    {1020, Kind::Check, "изменять результаты анализов", PrivRect(3)},
    {1021, Kind::Check, "изменять статус пациента", PrivRect(4)},
    {1022, Kind::Check, "изменять любые данные пациента", PrivRect(5)},
    {1023, Kind::Check, "изменять любые данные анализов", PrivRect(6)},
    {1024, Kind::Check, "просмотр всех данных, кроме персональных", PrivRect(7)},
    {1025, Kind::Check, "просмотр всех данных пользователей", PrivRect(8)},
    {1026, Kind::Check, "читать/изменять данные пользователей", PrivRect(9)},
    {1027, Kind::Check, "суперпользователь", PrivRect(10)},
    {1, Kind::DefButton, "OK", {45, 150, 50, 14}},
    {2, Kind::Button, "Cancel", {135, 150, 50, 14}},
};
const WindowTemplate kPrivEditTemplate{135, "Привилении пользователя", 230, 171, kPrivEdit};

const Event<WCD_UserPrivEdit> kPrivEditEvents[] = {
    {1, On::Clicked, &WCD_UserPrivEdit::OnOK},
    {2, On::Clicked, &WCD_UserPrivEdit::reject},
};

}  // namespace

// Ids run on from 1017, so bit 10 is 1027, but 1017 + 11 would be 1028, the id of the clear
// button; bit 11 therefore has an id of its own. Loops over the bits must get their ids here.
int UserEditCheckId(int bit) { return bit == 11 ? kBit11 : 1017 + bit; }

// Gives the first rule broken, so the order of the tests decides which message the user meets.
// size() counts bytes, which equal characters only while the strings are in a one-byte code page
// such as cp1251.
std::string UserRecordProblem(const UserRecord& r, const std::string& password, bool adding) {
  if (r.ID.empty()) return "Введите имя пользователя для входа в систему.";
  if (r.ID.size() > kMaxAccountName)
    return "Имя пользователя для входа в систему не может быть длиннее " +
           std::to_string(kMaxAccountName) + " символов.";
  for (const std::string* s : {&r.LNAME, &r.FNAME, &r.MNAME, &r.POSITION})
    if (s->size() > kNameColumnMax) return "Фамилия, имя, отчество и должность не могут быть длиннее 255 символов.";
  if (password.size() > kConnectionParamMax) return "Пароль не может быть длиннее 255 символов.";
  // An edit may leave the password empty: the users page then does not touch the stored one.
  if (adding && password.empty()) return "Введите пароль пользователя для входа в систему.";
  return {};
}

// What the user can change, to tell whether anything was.
std::vector<int> Watched() {
  // The states taken at opening and later are compared entry by entry, so both must come from this
  // one list.
  std::vector<int> ids = {kId, kLName, kFName, kMName, kPosition, kPassword};
  for (int bit = 0; bit < kRoleBits; ++bit) ids.push_back(UserEditCheckId(bit));
  return ids;
}

WCD_UserEdit::WCD_UserEdit(const UserRecord& r, Mode mode_, QWidget* parent, std::vector<std::string> existingIds)
    : Dialog(parent, kUserEditTemplate), mode(mode_), existingIds_(std::move(existingIds)) {
  ui.Connect<WCD_UserEdit>(this, kUserEditEvents);
  CopyUserRecord(record, r);
  WriteControls();
  // Administrator's privileges cannot be changed here; its bits are kept.
  if (IsAdministratorId(record.ID))
    for (int bit = 0; bit < kRoleBits; ++bit) ui.Show(UserEditCheckId(bit), false);
  if (mode == kView) MakeReadOnly();
  // Taken last, once the controls hold the record; an earlier snapshot would make an untouched
  // form look changed.
  opened_ = ui.State(Watched());
}

void WCD_UserEdit::MakeReadOnly() {
  for (int id : {kId, kLName, kFName, kMName, kPosition, kPassword}) ui.SetReadOnly(id, true);
  for (int bit = 0; bit < kRoleBits; ++bit) ui.Enable(UserEditCheckId(bit), false);
  ui.Enable(kClear, false);
  // There is nothing to give up when only looking, so OK alone remains.
  ui.Show(kCancel, false);
}

// The password box is not filled, so a text found in it later was typed by the user.
void WCD_UserEdit::WriteControls() {
  ui.SetText(kId, record.ID);
  ui.SetText(kLName, record.LNAME);
  ui.SetText(kFName, record.FNAME);
  ui.SetText(kMName, record.MNAME);
  ui.SetText(kPosition, record.POSITION);
  for (int bit = 0; bit < kRoleBits; ++bit) ui.SetChecked(UserEditCheckId(bit), record.ROLE & (1u << bit));
}

void WCD_UserEdit::OnOK() {
  if (mode == kView) {
    accept();
    return;
  }
  // Runs even when nothing was changed, and closes the dialog itself on success; after a refusal
  // the dialog stays open with the texts as typed.
  SaveUnsavedChanges();
}

// Compares states rather than noting keystrokes, so a text changed and then restored does not
// count as a change.
bool WCD_UserEdit::HasUnsavedChanges() const { return mode != kView && ui.State(Watched()) != opened_; }

QString WCD_UserEdit::UnsavedQuestion() const { return QStringLiteral("Данные пользователя изменены.\nСохранить данные?"); }

bool WCD_UserEdit::SaveUnsavedChanges() {
  UserRecord r;
  r.ID = ui.Text(kId);
  r.LNAME = ui.Text(kLName);
  r.FNAME = ui.Text(kFName);
  r.MNAME = ui.Text(kMName);
  r.POSITION = ui.Text(kPosition);
  // Hidden boxes are read too, which is how Administrator's bits come back as they were. Boxes 0
  // and 11 alone add 1 + 2048 = 2049.
  for (int bit = 0; bit < kRoleBits; ++bit)
    if (ui.Checked(UserEditCheckId(bit))) r.ROLE |= 1u << bit;
  const std::string pw = ui.Text(kPassword);
  // Only a new login is held against the taken names; an edited user's own name would otherwise be
  // able to block the save.
  if (!editing()) {
    for (const std::string& id : existingIds_) {
      if (SameLoginIgnoringCase(id, r.ID)) {
        MessageBox(this, QStringLiteral("Пользователь с именем '%1' уже существует").arg(FromCp(r.ID)));
        return false;
      }
    }
  }
  if (std::string problem = UserRecordProblem(r, pw, !editing()); !problem.empty()) {
    MessageBox(this, QString::fromStdString(problem));
    return false;
  }
  // record is assigned only after the store succeeded, so a refused attempt leaves it as it was
  // and the user can correct the fields and press OK again.
  if (!store(r, pw)) return false;
  record = r;
  accept();
  return true;
}

// Only the boxes shown: Administrator's are hidden, and its bits must stay.
void WCD_UserEdit::OnClearBits() {
  for (int bit = 0; bit < kRoleBits; ++bit)
    if (ui.IsShown(UserEditCheckId(bit))) ui.SetChecked(UserEditCheckId(bit), false);
}

WCD_UserPrivEdit::WCD_UserPrivEdit(QWidget* parent, RoleFlags f) : Dialog(parent, kPrivEditTemplate), flags(f) {
  ui.Connect<WCD_UserPrivEdit>(this, kPrivEditEvents);
  for (int bit = 0; bit <= 10; ++bit) ui.SetChecked(user_priv_ids::kBit0 + bit, flags & (1u << bit));
}

void WCD_UserPrivEdit::OnOK() {
  // Rebuilt from zero so that unticked boxes lose their bits: boxes 0 and 3 give 1 + 8 = 9. After
  // Cancel flags still holds what the constructor was given.
  flags = 0;
  for (int bit = 0; bit <= 10; ++bit)
    if (ui.Checked(user_priv_ids::kBit0 + bit)) flags |= 1u << bit;
  accept();
}

}  // namespace kovra
