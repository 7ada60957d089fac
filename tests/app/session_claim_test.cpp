// A logged-in session's service connections tell the audit trail whom the
// program acts for; before login and after logout they claim nobody.
#include <gtest/gtest.h>

#include <QPushButton>

#include "app/CKovraDlg.h"
#include "app/WCDMain.h"
#include "db/login_context.h"
#include "db/samples.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

class SessionClaim : public test::UiTest {};

TEST_F(SessionClaim, EveryServiceConnectionOfTheSessionCarriesTheLogin) {
  DbConnection admin;
  ASSERT_EQ(Connect(admin, test::AdminParams()), 0);
  const std::string id = test::UniqueName("claim");
  ASSERT_EQ(InsertUserOn(admin.get(), UserRecord{id, "", "", "", "", PRIV_ADD_ANALYSES}, "pw", 1), 0);
  AnalysisRecord a;
  ASSERT_EQ(InsertAnalysis(admin.get(), a), 0);

  CKovraDlg dlg(data.path());
  EXPECT_EQ(Login().serviceParams.applicationUser, "");
  std::string mark;
  test::Drive<WCDMain>([&](WCDMain& main) {
    EXPECT_EQ(Login().serviceParams.applicationUser, id);
    mark = test::RootQuery("SELECT IFNULL(MAX(ID), 0) FROM Kovra.audit_trail").at(0);
    a.RES[0] = 2.5;
    EXPECT_EQ(ReplaceAnalysis(a), 0);  // as a new analysis is saved, through the service account
    test::Click(main.ui.Get<QPushButton>(main_ids::kExit));
  });
  test::ChooseText(dlg.ui, login_ids::kUserList, QString::fromStdString(id));
  test::Type(dlg.ui, login_ids::kPassword, "pw");
  test::Press(dlg.ui, login_ids::kLogin);
  EXPECT_EQ(test::RootQuery("SELECT DISTINCT CONCAT(SUBSTRING_INDEX(SERVER_USER, '@', 1), ' ', CLAIMED_USER) "
                            "FROM Kovra.audit_trail WHERE ID > " + mark),
            std::vector<std::string>{test::Server().serviceUser + " " + id});
  EXPECT_EQ(Login().serviceParams.applicationUser, "");
}

}  // namespace
}  // namespace kovra
