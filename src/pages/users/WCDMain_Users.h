#pragma once
// The "Пользователи" tab: the list of users, its filter, and adding,
// deleting and editing users for those whose privileges allow it.
#include <array>

#include "app/Windows.h"
#include "db/users.h"

namespace kovra {

class CWListCtrl;

class WCDMain_Users : public Page {
  Q_OBJECT
 public:
  explicit WCDMain_Users(QWidget* parent);

  CWListCtrl* list() const;

  void RefreshUserList();
  void OnApplyFilter();
  void OnClearFilter();
  void OnChoosePrivileges();
  void OnAddUser();
  void OnDeleteUser();
  void OnEditUser();
  void OnSortColumn(int column);

 protected:
  void OnSize() override;

 private:
  void LoadAllUsers();
  void Refresh(bool writeBack);
  void Fill(const std::vector<UserRecord>& users);
  using RowTexts = std::array<QString, 4>;
  void InsertRow(int position, const UserRecord& r, int64_t key);
  void InsertRowTexts(int position, const RowTexts& texts, int64_t key);
  void RenumberKeys();
  void RefillLoginList();
  // The selected row, or -1 after telling the user none is selected.
  int SelectedRow();

  bool updating_ = false;  // set while the page writes its own filter fields
};

}  // namespace kovra
