#pragma once
// The user editor (names, login, password, twelve privilege bits) and the
// privilege picker of the users page's filter. Neither talks to the server.
#include <string>

#include "frame/Windows.h"
#include "db/users.h"

namespace kovra {

class WCD_UserEdit : public Dialog {
  Q_OBJECT
 public:
  // existingIds: the login names already taken (cp1251), refused for a new user.
  WCD_UserEdit(const UserRecord& record, bool editing, QWidget* parent,
               std::vector<std::string> existingIds = {});

  UserRecord record;     // the edited values after OK
  bool editing;
  std::string password;  // cp1251; empty when none was typed

  void OnOK();
  void OnClearBits();

 private:
  void WriteControls();
  std::vector<std::string> existingIds_;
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
