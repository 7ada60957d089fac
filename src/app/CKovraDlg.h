#pragma once
// The login window: pick or type a login name, type the password, log in.
// The main window runs modally over it while the user is logged in.
#include <string>
#include <vector>

#include "frame/Windows.h"
#include "config/service_account.h"

namespace kovra {

// The controls of the login window, by name.
namespace login_ids {
enum : int { kUserList = 1000, kPassword = 1001, kLogin = 1002, kExit = 1 };
}  // namespace login_ids

class CKovraDlg : public Dialog {
  Q_OBJECT
 public:
  explicit CKovraDlg(const std::string& dataFolder, QWidget* parent = nullptr);
  ~CKovraDlg() override;

  // Refills the list of login names through a service connection.
  void FillUserList();
  // The login names the list holds (cp1251): the program's list of user IDs.
  std::vector<std::string> UserIds() const;

  void OnLogin();
  void OnUserSelected();
  void OnExit();
  void OnAbout();

 private:
  void FillServiceParams();
  // Steps 2-4 of filling the list; clearFirst empties it before connecting.
  void RefillList(bool clearFirst);

  std::string dataFolder_;
  ServiceAccount service_;
};

}  // namespace kovra
