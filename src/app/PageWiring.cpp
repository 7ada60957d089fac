#include "app/PageWiring.h"

#include "app/CKovraDlg.h"
#include "app/WCDMain.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/users/WCDMain_Users.h"

namespace kovra {

void WireUsersPage(WCDMain_Users& users, CKovraDlg* login) {
  if (!login) {
    // Without a login window no name is taken yet as far as it knows.
    users.loginNames.Wire([] { return std::vector<std::string>{}; });
    return;
  }
  users.loginNames.Wire([login] { return login->UserIds(); });
  QObject::connect(&users, &WCDMain_Users::usersChanged, login, &CKovraDlg::FillUserList);
}

void WirePages(WCDMain& main, CKovraDlg* login) {
  if (auto* users = main.PageAs<WCDMain_Users>(PageId::Users)) WireUsersPage(*users, login);
  // "Перейти к анализам" shows the analyses editor's tab.
  if (auto* samples = main.PageAs<WCDMain2_SamplesEdit>(PageId::SamplesEdit))
    QObject::connect(samples, &WCDMain2_SamplesEdit::analysesRequested, &main,
                     [&main] { main.SelectPage(PageId::AnalysisEdit); });
}

}  // namespace kovra
