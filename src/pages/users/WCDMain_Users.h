#pragma once
// The "Пользователи" tab: the list of users, its filter, and adding,
// deleting and editing users for those whose privileges allow it.
#include <string>
#include <vector>

#include "db/users.h"
#include "frame/Windows.h"
#include "frame/Wiring.h"

namespace kovra {

class CWListCtrl;

// The controls of the users page, by name.
namespace users_ids {
enum : int {
  kList = 1004, kAdd = 1002, kDelete = 1005, kEdit = 1006, kGroup = 1026,
  kLogin = 1001, kLName = 1003, kFName = 1007, kMName = 1008, kPosition = 1009, kPrivileges = 1010,
  kClear = 1018, kApply = 1019, kChoose = 1020,
};
}  // namespace users_ids

class WCDMain_Users : public Page {
  Q_OBJECT
 public:
  explicit WCDMain_Users(QWidget* parent);

  CWListCtrl* list() const;

  // The login names the login window lists (cp1251): a new user's name
  // must not be one of them.
  Ask<std::vector<std::string>()> loginNames{"login names"};

  void RefreshUserList();
  void OnApplyFilter();
  void OnClearFilter();
  void OnChoosePrivileges();
  void OnAddUser();
  void OnDeleteUser();
  void OnEditUser();
  void OnSortColumn(int column);

 signals:
  // Users were added, changed or deleted: the login window's list is stale.
  void usersChanged();

 private:
  // What the editor's OK hands over; false after telling the user why it
  // was not stored (the editor then stays open).
  bool StoreNewUser(const UserRecord& added, const std::string& password);
  bool StoreEditedUser(const std::string& id, int row, const UserRecord& edited, const std::string& password);

  void LoadAllUsers();
  void Refresh(bool writeBack);
  void Fill(const std::vector<UserRecord>& users);
  void InsertRow(int position, const UserRecord& r, int64_t key);
  void RenumberKeys();
  void RefillLoginList();
  // The selected row, or -1 after telling the user none is selected.
  int SelectedRow();
  int RowOf(const std::string& id) const;
  void ShowAsStored(const std::vector<std::string>& ids);

  bool updating_ = false;  // set while the page writes its own filter fields
  std::vector<UserRecord> shown_;  // the records the list's rows show
};

}  // namespace kovra
