/*
 * Prepares widget tests and logs users in without a login window. SetUp resets the seams and
 * tables, starts the capture and writes the data folder; the test then calls a login helper, which
 * fills the global Login() state, and after that ShowMainWindow. TearDown reports leftover dialogs
 * before it clears that state.
 */
#include "support/UiTestEnv.h"

#include <sys/stat.h>

#include <QApplication>

#include "app/WCDMain.h"
#include "db/login_context.h"

namespace kovra::test {

void WriteDataFolder(const std::string& dir) {
  WriteFileBytes(dir + "/Config.txt", "DBName=Kovra\nHostIP=127.0.0.1\nHostPort=" +
                                          std::to_string(Server().port) + "\n");
  std::string cnf = dir + "/service.cnf";
  WriteFileBytes(cnf, "user=" + Server().serviceUser + "\npassword=" + Server().servicePassword +
                          "\nssl-ca=" + ServerTlsFile("ca.pem") + "\n");
  chmod(cnf.c_str(), 0600);
}

void LogInAsAdministrator() {
  ASSERT_EQ(Connect(Login().connection, AdminParams()), 0);
  Login().serviceParams = ReadEverythingParams();
  Login().userParams = AdminParams();
  Login().readParams = AdminParams();
  // Reading uses the same account on another schema; userParams keeps its own database.
  Login().readParams.database = ReadSchema("Kovra");
  ASSERT_EQ(LoadUserRecord(&Login().serviceParams, "Administrator", Login().currentUser), 0);
}

void LogInWithRole(RoleFlags role) {
  // The new user is inserted while the administrator is logged in; the same connection object is
  // then connected again as that user.
  LogInAsAdministrator();
  const std::string id = UniqueName("role");
  UserRecord r{id, "", "", "", "", role};
  ASSERT_EQ(InsertUser(r, "pw-" + id, 1), 0);
  ASSERT_EQ(Connect(Login().connection, ParamsFor(id, "pw-" + id)), 0);
  Login().userParams = ParamsFor(id, "pw-" + id);
  Login().readParams = Login().userParams;
  Login().readParams.database = ReadSchema("Kovra");
  ASSERT_EQ(LoadUserRecord(&Login().readParams, id, Login().currentUser), 0);
}

void LogInAs(RoleFlags role) {
  if (role == PRIV_SUPERUSER) LogInAsAdministrator();
  else LogInWithRole(role);
}

std::unique_ptr<WCDMain> ShowMainWindow() {
  auto main = std::make_unique<WCDMain>(nullptr);
  main->show();
  // Qt reports a focus widget for the active window alone, and Scan sends its keys there.
  QApplication::setActiveWindow(main.get());
  EXPECT_TRUE(QTest::qWaitForWindowActive(main.get()));
  return main;
}

void UiTest::SetUp() {
  seams::SetTestMode(true);
  seams::Reset();
  ResetTables();
  capture = new Capture();
  WriteDataFolder(data.path());
}

void UiTest::TearDown() {
  // Has to come before the reset below, which starts the seams afresh.
  ExpectNoSurprises();
  Login().connection.Close();
  Login().currentUser = {};
  Login().readParams = {};
  // Goes after the connection is closed, so anything logged until then still lands in the
  // capture's folder.
  delete capture;
  capture = nullptr;
  seams::Reset();
}

void UiTest::ExpectNoSurprises() {
  // One failure per dialog, and the loop goes on after each, so all of them are named.
  for (const QString& d : seams::UnexpectedModals()) ADD_FAILURE() << "unexpected dialog " << d.toStdString();
  seams::Reset();
}

std::vector<QString> UiTest::MessageTexts() const {
  std::vector<QString> out;
  for (const auto& m : seams::Messages()) out.push_back(m.text);
  return out;
}

}  // namespace kovra::test
