/*
 * Runs the login dialog against the test server and checks what the user sees, what is logged and
 * what state a login leaves behind. Constructing CKovraDlg already reads the service account and
 * fills the user list, so accounts and changed settings files must be in place before it. The main
 * window runs inside the login click, so its handler is handed to Drive first and the lines after
 * the click see the state after logout. Login() is shared by the dialog and the tests: it holds
 * the open connection and the current user. MessageTexts() accumulates over a test, so later
 * messages are found by index.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <sstream>

#include "app/CAboutDlg.h"
#include "app/CKovraDlg.h"
#include "app/WCDMain.h"
#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/users.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

using test::Drive;

class LoginWindow : public test::UiTest {
 protected:
  QComboBox* names(CKovraDlg& d) { return d.ui.Get<QComboBox>(login_ids::kUserList); }
  QLineEdit* password(CKovraDlg& d) { return d.ui.Get<QLineEdit>(login_ids::kPassword); }
  void TypeLogin(CKovraDlg& d, const QString& name, const QString& pw) {
    names(d)->setEditText(name);
    password(d)->setText(pw);
  }
  // A user with a password, made by Administrator.
  std::string MakeUser(RoleFlags role, const std::string& lname) {
    // The account is made over a connection of its own, not Login().connection, so a test can call
    // this while a user's session is open.
    DbConnection admin;
    EXPECT_EQ(Connect(admin, test::AdminParams()), 0);
    std::string id = test::UniqueName("login");
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns a string.
    EXPECT_EQ(InsertUserOn(admin.get(), UserRecord{id, Cp(lname), Cp("Анна"), Cp("Ивановна"), "", role}, "pw", 1), 0);
    return id;
  }
};

// The surnames go in out of alphabetical order and the expected IDs come from a SELECT without
// ORDER BY, so a dialog that sorted the list itself could fail here.
TEST_F(LoginWindow, ListsUsersInTheServersOrder) {
  MakeUser(PRIV_VIEW_USERS, "Белова");
  MakeUser(PRIV_ADD_PATIENTS, "Агеева");
  CKovraDlg dlg(data.path());
  std::vector<std::string> expected;
  for (auto& row : test::RootQuery("SELECT ID FROM Kovra.users")) expected.push_back(row);
  EXPECT_EQ(dlg.UserIds(), expected);
  EXPECT_EQ(dlg.windowTitle(), "Программный комплекс \"Тарвел\"");
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(LoginWindow, WrongPasswordIsRefusedAndEverythingIsCleared) {
  CKovraDlg dlg(data.path());
  // Drops whatever the constructor logged, so the two lines counted below belong to the failed
  // login alone.
  capture->ClearLog();
  TypeLogin(dlg, "Administrator", "not-the-password");
  test::Click(dlg.ui.Get<QPushButton>(login_ids::kLogin));
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Некорректное имя пользователя или пароль"});
  EXPECT_EQ(password(dlg)->text(), "");
  EXPECT_EQ(names(dlg)->currentText(), "");
  auto log = capture->LogLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Failed to connect to the database");
  EXPECT_FALSE(Login().connection.IsOpen());
}

TEST_F(LoginWindow, RightPasswordOpensTheMainWindowUntilExit) {
  std::string id = MakeUser(PRIV_VIEW_USERS | PRIV_ADD_PATIENTS, "Петрова");
  CKovraDlg dlg(data.path());
  std::string another;
  // Everything in this handler happens while the login click further down is still running; the
  // session can only be observed from here, since the connection is closed once the window is
  // left.
  test::Drive<WCDMain>([&](WCDMain& main) {
    EXPECT_EQ(main.windowTitle(), QString("Основной диалог генетической базы данных [%1:Петрова Анна Ивановна]")
                                      .arg(QString::fromStdString(id)));
    EXPECT_TRUE(Login().connection.IsOpen());
    EXPECT_EQ(Login().currentUser.ID, id);
    EXPECT_EQ(main.parentWidget(), &dlg);
    // The list was filled before this user existed, so finding the ID at the end proves that the
    // dialog reads the list again after logout.
    another = MakeUser(0, "Новая");  // appears in the list after logout
    test::Click(main.ui.Get<QPushButton>(main_ids::kExit));
  });
  TypeLogin(dlg, QString::fromStdString(id), "pw");
  dlg.ui.Get<QPushButton>(login_ids::kLogin)->click();
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_FALSE(Login().connection.IsOpen());
  EXPECT_EQ(Login().currentUser.ROLE, 0u);
  EXPECT_EQ(password(dlg)->text(), "");
  auto ids = dlg.UserIds();
  EXPECT_NE(std::find(ids.begin(), ids.end(), another), ids.end());
}

TEST_F(LoginWindow, PickingANameEmptiesThePasswordTypingDoesNot) {
  CKovraDlg dlg(data.path());
  password(dlg)->setText("secret");
  QTest::keyClicks(names(dlg)->lineEdit(), "Adm");
  EXPECT_EQ(password(dlg)->text(), "secret");
  names(dlg)->setFocus();
  QTest::keyClick(names(dlg), Qt::Key_Down);  // the user picks the next name
  // QComboBox sends activated when the user chooses an entry, not for letters typed into its
  // field. Emitting it directly guarantees a pick even if the key press had no next entry to move
  // to.
  emit names(dlg)->activated(0);
  EXPECT_EQ(password(dlg)->text(), "");
}

TEST_F(LoginWindow, OverlongNameOrPasswordIsRefusedNotCut) {
  CKovraDlg dlg(data.path());
  // 256 characters is one more than the 255 the message names. Unlike after a wrong password, the
  // name stays in the field.
  TypeLogin(dlg, QString(256, 'a'), "pw");
  dlg.ui.Get<QPushButton>(login_ids::kLogin)->click();
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_TRUE(MessageTexts()[0].contains("255"));
  EXPECT_EQ(names(dlg)->currentText(), QString(256, 'a'));  // left for the user to mend
}

TEST_F(LoginWindow, CharactersOutsideCp1251CannotBeTyped) {
  CKovraDlg dlg(data.path());
  QTest::keyClicks(names(dlg)->lineEdit(), "Ab");
  // insert() puts the text in without key events, so the refusal must also hold for text that does
  // not come from the keyboard. The reason is left in the kovraRefused property.
  names(dlg)->lineEdit()->insert("日");
  EXPECT_EQ(names(dlg)->currentText(), "Ab");
  EXPECT_TRUE(names(dlg)->lineEdit()->property("kovraRefused").toString().contains("1251"));
}

TEST_F(LoginWindow, NoServerAndAnEmptyDataFolder) {
  test::ScratchDir empty;
  // The path lies inside the scratch folder but does not exist yet, so the dialog has to create
  // the folder, the default Config.txt and pars itself.
  std::string folder = empty.file("new");
  CKovraDlg dlg(folder);
  EXPECT_EQ(test::ReadFileBytes(folder + "/Config.txt"), "DBName=Kovra\nHostIP=127.0.0.1\nHostPort=3306\n");
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/pars"));
  auto texts = MessageTexts();
  ASSERT_FALSE(texts.empty());
  // Nor is a CA set: the TLS words follow.
  EXPECT_TRUE(texts.back().startsWith("Не удается получить список пользователей из базы данных")) << texts.back().toStdString();
  auto log = test::ReadFileBytes(folder + "/dblog");
  // rfind with position 0 tests whether the log starts with this text. Two line ends in all mean
  // one failed attempt, as each failure writes two lines.
  EXPECT_EQ(log.rfind("Failed to connect to the database\n", 0), 0u) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
  EXPECT_TRUE(dlg.UserIds().empty());
  EXPECT_TRUE(dlg.ui.Get<QPushButton>(login_ids::kLogin)->isEnabled());
}

TEST_F(LoginWindow, ServiceFileReadableByOthersIsRefusedWithAClearMessage) {
  // Mode 0644 lets group and others read the file. It is set before the dialog is built because
  // the constructor is what reads the account; the cause is reported first, then the list failure
  // that follows from it.
  chmod(data.file("service.cnf").c_str(), 0644);
  CKovraDlg dlg(data.path());
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(texts[0].contains("chmod 600"));
  EXPECT_TRUE(texts[1].startsWith("Не удается получить список пользователей из базы данных")) << texts[1].toStdString();
}

// TLS settings beside the service account encrypt every connection: the
// service connection that fills the list and the user's own.
TEST_F(LoginWindow, TlsSettingsEncryptTheServiceAndTheUserConnection) {
  // Appends to the existing contents, since the service account in the same file is still needed
  // to connect.
  test::WriteFileBytes(data.file("service.cnf"), test::ReadFileBytes(data.file("service.cnf")) +
                                                     "ssl-ca=" + test::ServerTlsFile("ca.pem") + "\n");
  CKovraDlg dlg(data.path());
  EXPECT_FALSE(dlg.UserIds().empty());
  EXPECT_EQ(Login().serviceParams.tls.ca, test::ServerTlsFile("ca.pem"));
  // The starting text separates two failures: it stays if the main window never opened, while an
  // empty cipher means a session without encryption.
  std::string cipher = "not logged in";
  test::Drive<WCDMain>([&](WCDMain& main) {
    cipher = test::SessionCipher(Login().connection.get());
    main.accept();
  });
  TypeLogin(dlg, "Administrator", QString::fromStdString(test::Server().adminPassword));
  dlg.ui.Get<QPushButton>(login_ids::kLogin)->click();
  EXPECT_NE(cipher, "");
  EXPECT_NE(cipher, "not logged in");
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(LoginWindow, CertificateThatDoesNotVerifyIsSaidClearly) {
  // A certificate that is not the server's CA: nothing verifies against it.
  test::WriteFileBytes(data.file("service.cnf"), test::ReadFileBytes(data.file("service.cnf")) +
                                                     "ssl-ca=" + test::ServerTlsFile("client-cert.pem") + "\n");
  CKovraDlg dlg(data.path());
  const QString tls = QString::fromUtf8(kTlsFailureText);
  // One message so far, from filling the list in the constructor. The login adds the second and
  // the reloading of the list after it the third, which gives the three counted below.
  EXPECT_EQ(MessageTexts(),
            std::vector<QString>{"Не удается получить список пользователей из базы данных\n\n" + tls});
  TypeLogin(dlg, "Administrator", QString::fromStdString(test::Server().adminPassword));
  dlg.ui.Get<QPushButton>(login_ids::kLogin)->click();
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], tls);  // not "wrong name or password"
  EXPECT_FALSE(Login().connection.IsOpen());
  std::vector<std::string> log;
  std::istringstream in(test::ReadFileBytes(data.file("dblog")));
  for (std::string line; std::getline(in, line);) log.push_back(line);
  ASSERT_EQ(log.size(), 6u);  // list, login, list again: two lines each
  EXPECT_EQ(log[2], "Failed to connect to the database");
  EXPECT_NE(log[3].find("TLS/SSL"), std::string::npos) << log[3];
}

// The server (or a cluster's node) dropped the user's connection: statements
// on it fail, and the next login opens a new one.
TEST_F(LoginWindow, AfterTheConnectionIsLostANewLoginReconnects) {
  CKovraDlg dlg(data.path());
  // Each login needs its own Drive call before the click, so the lambda pairs them; the same
  // dialog is used both times to show that it recovers without being rebuilt.
  auto logIn = [&](std::function<void(WCDMain&)> inside) {
    test::Drive<WCDMain>(inside);
    TypeLogin(dlg, "Administrator", QString::fromStdString(test::Server().adminPassword));
    dlg.ui.Get<QPushButton>(login_ids::kLogin)->click();
  };
  logIn([](WCDMain& main) {
    // The kill comes from root's side, using the session's own thread id, so the client learns of
    // the loss only when its next statement fails.
    test::RootExec("KILL " + std::to_string(mysql_thread_id(Login().connection.get())));
    EXPECT_NE(mysql_query(Login().connection.get(), "SELECT 1"), 0);
    main.accept();
  });
  // Starts as false, so the test also fails if the second main window never opens.
  bool works = false;
  logIn([&](WCDMain& main) {
    works = mysql_query(Login().connection.get(), "DO 1") == 0;
    main.accept();
  });
  EXPECT_TRUE(works);
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(LoginWindow, AboutBoxFromTheWindowMenu) {
  CKovraDlg dlg(data.path());
  ASSERT_EQ(dlg.actions().size(), 1);
  EXPECT_EQ(dlg.actions()[0]->text(), "&About Kovra...");
  // Must come before trigger(), which opens the box. Visibility is checked inside the handler
  // because the box is reachable only there.
  test::Drive<CAboutDlg>([](CAboutDlg& about) {
    EXPECT_EQ(about.windowTitle(), "About Kovra");
    test::Click(about.ui.Get<QPushButton>(IDOK));
    EXPECT_FALSE(about.isVisible());
  });
  dlg.actions()[0]->trigger();
}

}  // namespace
}  // namespace kovra

namespace kovra {
namespace {

TEST_F(LoginWindow, EnterInThePasswordFieldLogsIn) {
  CKovraDlg dlg(data.path());
  dlg.show();
  dlg.ui.Get<QComboBox>(login_ids::kUserList)->setEditText("Administrator");
  dlg.ui.Get<QLineEdit>(login_ids::kPassword)->setText(QString::fromStdString(test::Server().adminPassword));
  bool opened = false;
  test::Drive<WCDMain>([&](WCDMain& m) {
    opened = true;
    m.accept();
  });
  // The key goes to the password field and the button is never touched, so `opened` can become
  // true only if Enter itself starts the login.
  QTest::keyClick(dlg.ui.Get<QLineEdit>(login_ids::kPassword), Qt::Key_Return);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(MessageTexts().empty());
}

}  // namespace
}  // namespace kovra
