#pragma once
// The user editor (names, login, password, twelve privilege bits) and the
// privilege picker of the users page's filter. Neither talks to the server.
#include <string>

#include "frame/Windows.h"
#include "db/users.h"
#include "frame/Wiring.h"

namespace kovra {

namespace user_edit_ids {
enum : int { kId = 1001, kLName = 1002, kFName = 1003, kMName = 1004, kPosition = 1005,
             kPassword = 1006, kClear = 1028, kBit11 = 1029, kOk = 1, kCancel = 2 };
}  // namespace user_edit_ids

// The privilege picker: bit i (0 … 10) is the check box kBit0 + i.
namespace user_priv_ids {
enum : int { kBit0 = 1017, kOk = 1, kCancel = 2 };
}  // namespace user_priv_ids

// Adding, editing, or only looking (a user who may view users but not
// change them: every field read-only, OK closes).
class WCD_UserEdit : public Dialog, public UnsavedWork {
  Q_OBJECT
 public:
  enum Mode { kAdd, kEdit, kView };
  // existingIds: the login names already taken (cp1251), refused for a new user.
  WCD_UserEdit(const UserRecord& record, Mode mode, QWidget* parent, std::vector<std::string> existingIds = {});

  // Stores what OK read (the password cp1251, empty when none was typed);
  // false after the page told the user why not: the dialog stays open.
  Ask<bool(const UserRecord&, const std::string& password)> store{"store the user"};

  UserRecord record;  // the stored values after OK
  const Mode mode;
  bool editing() const { return mode != kAdd; }

  void OnOK();
  void OnClearBits();

  bool HasUnsavedChanges() const override;
  QString UnsavedQuestion() const override;
  bool SaveUnsavedChanges() override;
  void DropUnsavedChanges() override {}

 private:
  void WriteControls();
  void MakeReadOnly();
  std::vector<std::string> existingIds_;
  std::vector<QString> opened_;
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
