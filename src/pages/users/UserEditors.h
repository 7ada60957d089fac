#pragma once
// The user editor (names, login, password, twelve privilege bits) and the
// privilege picker of the users page's filter. Neither talks to the server.
#include <string>

#include "app/Windows.h"
#include "db/users.h"

namespace kovra {

class WCD_UserEdit : public Dialog {
  Q_OBJECT
 public:
  WCD_UserEdit(const UserRecord& record, bool editing, QWidget* parent);

  UserRecord record;     // the edited values after OK
  bool editing;
  std::string password;  // cp1251; empty when none was typed

  void OnOK();
  void OnClearBits();

 private:
  void WriteControls();
};

class WCD_UserPrivEdit : public Dialog {
  Q_OBJECT
 public:
  WCD_UserPrivEdit(QWidget* parent, RoleFlags flags);

  RoleFlags flags;  // bits 0 … 10 after OK

  void OnOK();
};

// The check box of privilege bit i in the user editor.
int UserEditCheckId(int bit);

// Why a user record cannot be saved as typed (UTF-8), or empty.
std::string UserRecordProblem(const UserRecord& r, const std::string& password, bool adding);

}  // namespace kovra
