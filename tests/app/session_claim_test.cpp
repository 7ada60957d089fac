// A logged-in session writes under the user's own account and claims no
// other name: the trail shows the server's account, and the service
// account of the login window writes nothing.
#include <gtest/gtest.h>

#include <QPushButton>

#include "app/CKovraDlg.h"
#include "app/WCDMain.h"
#include "db/login_context.h"
#include "db/samples.h"
#include "db/statement.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

class SessionClaim : public test::UiTest {};

TEST_F(SessionClaim, ASessionWritesUnderTheUsersOwnAccountAndClaimsNobody) {
  DbConnection admin;
  ASSERT_EQ(Connect(admin, test::AdminParams()), 0);
  const std::string id = test::UniqueName("claim");
  ASSERT_EQ(InsertUserOn(admin.get(), UserRecord{id, "", "", "", "", PRIV_ADD_ANALYSES}, "pw", 1), 0);
  SampleRecord s;
  ResetSampleRecord(s);
  ASSERT_EQ(InsertSample(s, admin.get(), 0), 0);

  CKovraDlg dlg(data.path());
  EXPECT_EQ(Login().serviceParams.applicationUser, "");
  std::string mark;
  test::Drive<WCDMain>([&](WCDMain& main) {
    EXPECT_EQ(Login().serviceParams.applicationUser, "");
    mark = test::RootQuery("SELECT IFNULL(MAX(ID), 0) FROM Kovra.audit_trail").at(0);
    AnalysisRecord a;
    a.SID = s.ID;
    a.RES[0] = 2.5;
    MYSQL* c = UserConnection();
    EXPECT_EQ(InTransaction(c, [&] { return InsertAnalysis(c, a); }), 0);  // as a new analysis is saved
    test::Click(main.ui.Get<QPushButton>(main_ids::kExit));
  });
  test::ChooseText(dlg.ui, login_ids::kUserList, QString::fromStdString(id));
  test::Type(dlg.ui, login_ids::kPassword, "pw");
  test::Press(dlg.ui, login_ids::kLogin);
  EXPECT_EQ(test::RootQuery("SELECT DISTINCT CONCAT(SUBSTRING_INDEX(SERVER_USER, '@', 1), ' ', "
                            "IFNULL(CLAIMED_USER, '')) FROM Kovra.audit_trail WHERE ID > " + mark),
            std::vector<std::string>{id + " "});
  // The login window's account reads the list of logins and may write nothing.
  DbConnection login;
  ASSERT_EQ(Connect(login, test::LoginListParams()), 0);
  EXPECT_NE(Execute(login.get(), "INSERT INTO Kovra.analysis (SID) VALUES (" + std::to_string(s.ID) + ")", ""), 0);
  EXPECT_NE(Execute(login.get(), "SELECT LNAME FROM Kovra.patients", ""), 0);
}

}  // namespace
}  // namespace kovra
