#include "pages/users/WCDMain_Users.h"

#include "frame/Seams.h"
#include "frame/UiText.h"
#include "controls/CWListCtrl.h"
#include "db/login_context.h"
#include "pages/users/UserEditors.h"
#include "pages/users/users_logic.h"
#include "pages/shared/rights.h"
#include "frame/SaveWork.h"
#include "frame/ServiceConnection.h"
#include "frame/WriteGuard.h"
#include "frame/messages.h"

namespace kovra {
namespace {

using namespace users_ids;

// Captured as anchors in this order.
const ControlSpec kControls[] = {
    {kList, Kind::Custom, "", {7, 7, 546, 196}, kAnchorFill, kNone, &CWListCtrl::Make},
    {kAdd, Kind::Button, "Добавить", {7, 212, 62, 14}, kAnchorBottomLeft},
    {kDelete, Kind::Button, "Удалить", {74, 212, 62, 14}, kAnchorBottomLeft},
    {kEdit, Kind::Button, "Редактировать", {141, 212, 72, 14}, kAnchorBottomLeft},
    {kGroup, Kind::Group, "Ограничить просматриваемое множество пользователей", {282, 208, 271, 106}, kAnchorBottomRight},
    {1021, Kind::Label, "Login:", {290, 224, 48, 9}, kAnchorBottomRight},
    {kLogin, Kind::Edit, "", {340, 222, 96, 12}, kAnchorBottomRight},
    {1022, Kind::Label, "Фамилия:", {290, 241, 48, 9}, kAnchorBottomRight},
    {kLName, Kind::Edit, "", {340, 239, 96, 12}, kAnchorBottomRight},
    {1023, Kind::Label, "Имя:", {290, 258, 48, 9}, kAnchorBottomRight},
    {kFName, Kind::Edit, "", {340, 256, 96, 12}, kAnchorBottomRight},
    {1024, Kind::Label, "Отчество:", {290, 275, 48, 9}, kAnchorBottomRight},
    {kMName, Kind::Edit, "", {340, 273, 96, 12}, kAnchorBottomRight},
    {1025, Kind::Label, "Должность:", {290, 292, 48, 9}, kAnchorBottomRight},
    {kPosition, Kind::Edit, "", {340, 290, 96, 12}, kAnchorBottomRight},
    {kPrivileges, Kind::ReadOnlyEdit, "", {444, 239, 102, 12}, kAnchorBottomRight},
    {kClear, Kind::Button, "x", {444, 289, 22, 14}, kAnchorBottomRight},
    {kApply, Kind::Button, ">>>", {472, 289, 74, 14}, kAnchorBottomRight},
    {kChoose, Kind::Button, "Привилегии:", {444, 222, 102, 13}, kAnchorBottomRight},
};
const WindowTemplate kTemplate{130, nullptr, 560, 320, kControls};

// The privileges field has no TextChanged entry: it is read-only, and the methods that write it
// refresh the list themselves.
const Event<WCDMain_Users> kEvents[] = {
    {kAdd, On::Clicked, &WCDMain_Users::OnAddUser},
    {kDelete, On::Clicked, &WCDMain_Users::OnDeleteUser},
    {kEdit, On::Clicked, &WCDMain_Users::OnEditUser},
    {kList, On::DoubleClicked, &WCDMain_Users::OnEditUser},
    {kList, On::HeaderClicked, &WCDMain_Users::OnSortColumn},
    {kClear, On::Clicked, &WCDMain_Users::OnClearFilter},
    {kApply, On::Clicked, &WCDMain_Users::OnApplyFilter},
    {kChoose, On::Clicked, &WCDMain_Users::OnChoosePrivileges},
    {kLogin, On::TextChanged, &WCDMain_Users::RefreshUserList},
    {kLName, On::TextChanged, &WCDMain_Users::RefreshUserList},
    {kFName, On::TextChanged, &WCDMain_Users::RefreshUserList},
    {kMName, On::TextChanged, &WCDMain_Users::RefreshUserList},
    {kPosition, On::TextChanged, &WCDMain_Users::RefreshUserList},
};

// Refresh pairs these with its texts by index, so the order here and there must stay the same.
constexpr int kFilterFields[] = {kLogin, kLName, kFName, kMName, kPosition, kPrivileges};

}  // namespace

WCDMain_Users::WCDMain_Users(QWidget* parent) : Page(parent, kTemplate) {
  CWListCtrl* l = list();
  l->SetColumns({{"Login", 1}, {"ФИО", 3}, {"Должность", 1}, {"Права", 1}});
  ui.SetAccessibleName(kList, QStringLiteral("Пользователи"));
  // shown is an index into shown_, not a position in the list, so a row can be moved without its
  // record moving.
  l->SetFormatter([this](int64_t shown, int column) {
    return UserRowTexts(shown_[static_cast<size_t>(shown)])[static_cast<size_t>(column)];
  });
  LoadAllUsers();

  // The buttons follow the role once, when the page is built. A role that may only look keeps the
  // edit button under another caption, and OnEditUser then opens the editor read-only.
  const UserButtons b = UserButtonsFor(Login().currentUser.ROLE);
  ui.Show(kAdd, b.add);
  ui.Show(kDelete, b.remove);
  ui.Show(kEdit, b.edit);
  if (b.viewOnly) ui.SetCaption(kEdit, "Просмотр");
  ui.Connect<WCDMain_Users>(this, kEvents);
}

CWListCtrl* WCDMain_Users::list() const { return ui.Get<CWListCtrl>(kList); }

// Users with rights on the users table read it through a service connection;
// the others through their own, as far as their grants go.
void WCDMain_Users::LoadAllUsers() {
  UserFilter f;
  InitUserFilter(f);
  std::vector<UserRecord> users;
  if (May(Login().currentUser.ROLE, Right::ViewUsers)) {
    DbConnection service;
    // Without the service connection the page is left unfilled rather than falling back to the
    // user's own connection.
    if (!OpenService(this, service, msg::kNoUserData)) return;
    ListUsers(service.get(), f, users);
  } else if (MYSQL* c = UserConnection()) {
    ListUsers(c, f, users);
  }
  Fill(users);
}

void WCDMain_Users::Fill(const std::vector<UserRecord>& users) {
  // Replaced before the rows are set, since the formatter looks the new indices up in shown_.
  shown_ = users;
  std::vector<ListRow> rows(users.size());
  for (size_t i = 0; i < users.size(); ++i) rows[i] = {static_cast<int64_t>(i), static_cast<int64_t>(i)};
  list()->SetRows(std::move(rows));
}

// The record is appended to shown_ wherever the row goes, so the indices held by other rows stay
// valid: with three records stored, the new one gets index 3 even at position 0. Deleting a row
// leaves its record in shown_ until the next Fill.
void WCDMain_Users::InsertRow(int position, const UserRecord& r, int64_t key) {
  shown_.push_back(r);
  list()->InsertRow(position, {key, static_cast<int64_t>(shown_.size() - 1)});
}

// Numbers the rows by where they now stand, from 0 at the top. A row inserted with key 0 can share
// that key with an older row until this has run.
void WCDMain_Users::RenumberKeys() {
  for (int i = 0; i < list()->count(); ++i) {
    list()->setKey(i, i);
    list()->SetItemData(i, i);
  }
}

void WCDMain_Users::RefreshUserList() {
  // The page's own writes raise TextChanged as well; without this test each field written back
  // would start another query.
  if (!updating_) Refresh(false);
}

void WCDMain_Users::OnApplyFilter() { Refresh(true); }

// writeBack puts the trimmed texts into the fields; not while the user types,
// which would swallow every blank typed between two words.
void WCDMain_Users::Refresh(bool writeBack) {
  UserFilterTexts t{ui.Text(kLogin), ui.Text(kLName), ui.Text(kFName),
                    ui.Text(kMName), ui.Text(kPosition), ui.Text(kPrivileges)};
  UserFilter f = BuildUserFilter(t);
  std::vector<UserRecord> users;
  // With no connection users stays empty, and the list is emptied too.
  if (MYSQL* c = UserConnection()) ListUsers(c, f, users);
  Fill(users);
  if (!writeBack) return;
  WriteGuard guard(updating_);
  // In the order of kFilterFields; a new filter field needs its entry at the same place in both.
  const std::string* texts[] = {&t.login, &t.lname, &t.fname, &t.mname, &t.position, &t.privileges};
  for (size_t i = 0; i < std::size(kFilterFields); ++i) ui.SetText(kFilterFields[i], *texts[i]);
}

void WCDMain_Users::OnClearFilter() {
  {
    // The guard's block ends before Refresh, so clearing the fields costs one query, made when all
    // of them are empty, instead of one for each field.
    WriteGuard guard(updating_);
    for (int id : kFilterFields) ui.SetText(id, "");
  }
  Refresh(true);
}

void WCDMain_Users::OnChoosePrivileges() {
  WCD_UserPrivEdit dlg(this, RoleFlagsFromText(ui.Text(kPrivileges)));
  bool ok = RunModal(dlg) == QDialog::Accepted;
  // Cancel does not keep the earlier choice: it empties the field, which removes the privilege
  // condition from the filter.
  ui.SetText(kPrivileges, ok ? RoleFlagsToText(dlg.flags) : "");
  Refresh(true);
}

void WCDMain_Users::RefillLoginList() { emit usersChanged(); }

// An addition cut short is finished by adding the same login again. The
// editor stays open, as typed, until the user is stored or given up.
void WCDMain_Users::OnAddUser() {
  std::vector<UserRecord> unfinished;
  if (MYSQL* c = UserConnection()) {
    UserFilter f;
    InitUserFilter(f);
    f.useROLE = 1;
    // The role is 0 plus the marker of an addition cut short, so no privilege bit takes part in
    // the search.
    f.ROLEMask = MarkedRole(0, UnfinishedChange::Add);
    ListUsers(c, f, unfinished);
  }
  WCD_UserEdit dlg(UserRecord{}, WCD_UserEdit::kAdd, this, NamesTakenForAdding(loginNames(), unfinished));
  // Must be wired before the dialog runs, because its OK calls store.
  dlg.store.Wire([this](const UserRecord& r, const std::string& password) { return StoreNewUser(r, password); });
  RunModal(dlg);
}

bool WCDMain_Users::StoreNewUser(const UserRecord& added, const std::string& password) {
  UserRecord r = added;
  if (RunSave(this, [&](MYSQL* c) { return InsertUserOn(c, r, password, 1); }) != 0) {
    MessageBox(this, FailureText("Не удалось добавить пользователя"));
    ShowAsStored({r.ID});
    RefillLoginList();
    return false;
  }
  if (int row = RowOf(r.ID); row >= 0) list()->DeleteItem(row);
  InsertRow(0, r, 0);
  RenumberKeys();
  RefillLoginList();
  return true;
}

// Searches by the text of the login column, so it works in whatever order the rows stand. The
// match is exact, case included; -1 when the login is not listed.
int WCDMain_Users::RowOf(const std::string& id) const {
  for (int i = 0; i < list()->count(); ++i)
    if (ToCpOrEmpty(list()->ItemText(i, 0)) == id) return i;
  return -1;
}

// After a change that failed: the rows of these logins as the server holds
// them now (read through a service connection, since the user's own may be
// the one that was lost), a change cut short included.
void WCDMain_Users::ShowAsStored(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    UserRecord record;
    const UserLookup found = LookUpUser(&ReadParams(), id, record, Quiet::Yes);
    if (found == UserLookup::NoConnection) return;  // the failure before has been told
    const int row = RowOf(id);
    if (found == UserLookup::NotFound) {
      if (row >= 0) list()->DeleteItem(row);
      continue;
    }
    const int64_t key = row >= 0 ? list()->key(row) : 0;
    if (row >= 0) list()->DeleteItem(row);
    InsertRow(row >= 0 ? row : 0, record, key);
  }
  RenumberKeys();
}

int WCDMain_Users::SelectedRow() {
  const int row = list()->SelectedRow();
  if (row < 0) MessageBox(this, "Пользователь не выбран");
  return row;
}

void WCDMain_Users::OnDeleteUser() {
  const int row = SelectedRow();
  if (row < 0) return;
  const std::string id = ToCpOrEmpty(list()->ItemText(row, 0));
  if (IsAdministratorId(id)) {
    MessageBox(this, "Администратора удалить невозможно");
    return;
  }
  QString question = QStringLiteral("Удалить пользователя %1\n(%2)\n?").arg(list()->ItemText(row, 0), list()->ItemText(row, 1));
  if (MessageBox(this, question, MsgButtons::YesNo, QString()) == IDYES) {
    if (RunSave(this, [&](MYSQL* c) { return DeleteUserOn(c, id, 1); }) != 0) {
      MessageBox(this, FailureText("Не удалось удалить пользователя"));
      ShowAsStored({id});  // part of it may have gone: show what the server holds
    } else {
      list()->DeleteItem(row);
    }
  }
  RenumberKeys();
  RefillLoginList();
}

void WCDMain_Users::OnEditUser() {
  const int row = SelectedRow();
  if (row < 0) return;
  const std::string id = ToCpOrEmpty(list()->ItemText(row, 0));
  UserRecord record;
  switch (LookUpUser(&ReadParams(), id, record)) {
    case UserLookup::Found: break;
    case UserLookup::NoConnection: return;  // its message has been shown
    case UserLookup::NotFound:
      MessageBox(this, QStringLiteral("Пользователь %1 не найден в базе данных").arg(FromCp(id)));
      Refresh(false);
      return;
  }
  const bool mayEdit = May(Login().currentUser.ROLE, Right::EditUsers);
  WCD_UserEdit dlg(record, mayEdit ? WCD_UserEdit::kEdit : WCD_UserEdit::kView, this);
  dlg.store.Wire([this, id, row](const UserRecord& r, const std::string& password) {
    return StoreEditedUser(id, row, r, password);
  });
  RunModal(dlg);
}

bool WCDMain_Users::StoreEditedUser(const std::string& id, int row, const UserRecord& edited,
                                    const std::string& password) {
  UserRecord r = edited;
  if (RunSave(this, [&](MYSQL* c) { return ReplaceUserOn(c, id, r); }) != 0) {
    MessageBox(this, FailureText("Не удалось изменить данные пользователя"));
    ShowAsStored({id, r.ID});
    RefillLoginList();
    return false;
  }
  if (!password.empty() && RunSave(this, [&](MYSQL* c) { return SetUserPasswordOn(c, r.ID, password); }) != 0)
    MessageBox(this, FailureText("Не удалось изменить пароль пользователя"));
  const int64_t key = list()->key(row);
  list()->DeleteItem(row);
  InsertRow(0, r, key);
  RefillLoginList();
  return true;
}

// Rows move whole: their texts and their keys.
void WCDMain_Users::OnSortColumn(int column) { list()->SortByColumn(column); }

}  // namespace kovra
