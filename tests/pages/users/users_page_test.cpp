/*
 * Drives the users page, its user editor and its privilege chooser through their controls, and
 * checks the results in the list, in the stored rows and in the MySQL accounts themselves. Modal
 * dialogs shape the order of calls: a test first hands Drive the steps for the dialog, then
 * presses the page button that opens it, and answers to message boxes are queued before the press
 * that asks. The fixtures share the global Login() session, which tests close and reopen to act as
 * another user. The later group kills that session between two statements of one change, then
 * checks the half-done state on the page and its completion on a second try. One test runs the
 * editors alone, with a store that reports success.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/CKovraDlg.h"
#include "app/PageWiring.h"
#include "frame/UiText.h"
#include "app/WCDMain.h"
#include "config/cp1251.h"
#include "controls/CWListCtrl.h"
#include "db/login_context.h"
#include "pages/users/UserEditors.h"
#include "pages/users/WCDMain_Users.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"
#include "support/statement_steps.h"

namespace kovra {
namespace {

using test::Drive;

// Logs in as Administrator before a test and shows a real page wired to a login window, so changes
// made on the page can be followed into the login list.
class UsersPage : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The login window has to exist before LogIn, which wires the page with its raw pointer.
    login = std::make_unique<CKovraDlg>(data.path());
    LogIn("Administrator", test::AdminParams());
  }
  void TearDown() override {
    // The page goes before the login window it was wired to, so no callback is left pointing at a
    // destroyed window.
    page.reset();
    login.reset();
    UiTest::TearDown();
  }
  // Opens the session with the given account, loads that user's record into Login().currentUser
  // and only then builds the page. A second call replaces the page, which is how a test gets the
  // page as another user sees it.
  void LogIn(const std::string& id, const ConnectionParams& p) {
    ASSERT_EQ(Connect(Login().connection, p), 0);
    Login().serviceParams = test::ReadEverythingParams();
    ASSERT_EQ(LoadUserRecord(&Login().serviceParams, id, Login().currentUser), 0);
    page = std::make_unique<WCDMain_Users>(nullptr);
    WireUsersPage(*page, login.get());
    page->resize(900, 560);
    page->show();
  }
  CWListCtrl* list() { return page->list(); }
  // Collects one column's texts from the top row down, so comparing two results also compares the
  // row order.
  QStringList Column(int c) {
    QStringList out;
    for (int i = 0; i < list()->count(); ++i) out << list()->ItemText(i, c);
    return out;
  }
  // Finds the row by exact login text, letter case included, and gives -1 when there is none;
  // tests use -1 as proof that a user has left the list.
  int RowOf(const std::string& id) {
    for (int i = 0; i < list()->count(); ++i)
      if (list()->ItemText(i, 0) == QString::fromStdString(id)) return i;
    return -1;
  }
  // A login without a row passes -1 to SelectRow, which clears the selection, so a later press
  // would be answered with "no user chosen".
  void Select(const std::string& id) { list()->SelectRow(RowOf(id)); }
  QPushButton* Button(int id) { return page->ui.Get<QPushButton>(id); }
  // A click on a button of the page the user can see.
  void Press(int id) { test::Press(page->ui, id); }
  // Types into the user editor, ticks the bits and presses OK.
  static void Fill(WCD_UserEdit& d, const QString& id, const QString& pw, const QString& lname, RoleFlags bits) {
    test::Type(d.ui, user_edit_ids::kId, id);
    test::Type(d.ui, user_edit_ids::kPassword, pw);
    test::Type(d.ui, user_edit_ids::kLName, lname);
    // A press toggles a box, so only boxes that differ from the wanted bits are pressed. Editing a
    // user with bit 0 set to have bit 1 alone presses box 0 to untick it and box 1 to tick it.
    for (int bit = 0; bit < kRoleBits; ++bit)
      if (d.ui.Checked(UserEditCheckId(bit)) != ((bits & (1u << bit)) != 0)) test::Press(d.ui, UserEditCheckId(bit));
    // OK may be refused, in which case the editor stays open and the caller has to close it.
    test::Press(d.ui, user_edit_ids::kOk);
  }
  // Chooses the login name in the login window, types the password and logs in.
  void LogInThroughTheWindow(const QString& id, const QString& pw) {
    // A successful login opens the main window, so callers set up Drive<WCDMain> before calling
    // this.
    ASSERT_TRUE(test::ChooseText(login->ui, login_ids::kUserList, id));
    test::Type(login->ui, login_ids::kPassword, pw);
    test::Press(login->ui, login_ids::kLogin);
  }
  // Tries the account on a local connection of its own, leaving the session in Login() as it was.
  static bool CanConnect(const std::string& id, const std::string& pw) {
    DbConnection c;
    return Connect(c, test::ParamsFor(id, pw)) == 0;
  }
  // Adds a user with a fresh login and the password "pw1", which later login checks rely on. The
  // login is returned whether or not the add succeeded, so callers look for the row or the message
  // themselves.
  std::string AddViaPage(RoleFlags bits, const QString& lname = "Тестов") {
    std::string id = test::UniqueName("pg");
    Drive<WCD_UserEdit>([&](WCD_UserEdit& d) { Fill(d, QString::fromStdString(id), "pw1", lname, bits); });
    Press(users_ids::kAdd);
    return id;
  }

  // Declared before page, so that member destruction too takes the page down first.
  std::unique_ptr<CKovraDlg> login;
  std::unique_ptr<WCDMain_Users> page;
};

TEST_F(UsersPage, AddedUserLogsInAndSeesTheTabsOfItsBits) {
  std::string id = AddViaPage(PRIV_ADD_PATIENTS | PRIV_VIEW_USERS);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(list()->ItemText(0, 0), QString::fromStdString(id));  // new row on top
  // The text has twelve places, one for each bit: "p" at place 0 for adding patients, "u" at place
  // 8 for viewing users.
  EXPECT_EQ(list()->ItemText(0, 3), "p-------u---");
  // Keys equal row numbers again after the insertion on top, so the older rows' keys have moved
  // along by one.
  for (int i = 0; i < list()->count(); ++i) EXPECT_EQ(list()->key(i), i);
  auto ids = login->UserIds();
  EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end());  // the login list knows it

  // The Administrator session is closed first, so that the login below has to connect with the new
  // account.
  Login().connection.Close();
  QStringList tabs;
  Drive<WCDMain>([&](WCDMain& m) {
    for (int i = 0; i < m.tabs()->bar()->count(); ++i) tabs << m.tabs()->bar()->tabText(i);
    // Accepting ends the modal main window; without it the login press would not return.
    m.accept();
  });
  LogInThroughTheWindow(QString::fromStdString(id), "pw1");
  EXPECT_EQ(tabs, (QStringList{"Пользователи", "Пациенты"}));
}

TEST_F(UsersPage, EditNamesBitsPasswordAndLogin) {
  std::string id = AddViaPage(PRIV_ADD_PATIENTS);
  std::string renamed = id + "_r";
  Select(id);
  // Noted before the edit, to show afterwards that the renamed row is still the same entry under a
  // new login.
  const int64_t key = list()->key(RowOf(id));
  Drive<WCD_UserEdit>([&](WCD_UserEdit& d) {
    EXPECT_EQ(d.ui.Get<QLineEdit>(user_edit_ids::kLName)->text(), "Тестов");  // the full record was read
    EXPECT_TRUE(d.ui.Checked(UserEditCheckId(0)));
    // The quote and the backslash in the password would break a statement that did not escape
    // them.
    Fill(d, QString::fromStdString(renamed), "new'pw\\", "Сидоров", PRIV_ADD_SAMPLES);
  });
  Press(users_ids::kEdit);
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  EXPECT_EQ(list()->ItemText(0, 0), QString::fromStdString(renamed));
  EXPECT_EQ(list()->ItemText(0, 1), "Сидоров  ");
  EXPECT_EQ(list()->key(0), key);
  EXPECT_EQ(RowOf(id), -1);
  EXPECT_TRUE(CanConnect(renamed, "new'pw\\"));
  EXPECT_FALSE(CanConnect(renamed, "pw1"));
  // A user has two accounts, one for host "%" and one for "localhost"; the rename must leave
  // neither behind under the old login.
  EXPECT_FALSE(test::AccountExists(id, "%"));
  EXPECT_FALSE(test::AccountExists(id, "localhost"));
  EXPECT_TRUE(test::AccountExists(renamed, "localhost"));
  auto grants = test::GrantsOf("'" + renamed + "'@'%'");
  std::erase_if(grants, [](const std::string& g) {  // the mark and the read views, every user's
    return g.starts_with("GRANT `kovra_account`") || g.find("`Kovra_read`.") != std::string::npos;
  });
  // The exact count matters: a further grant line, such as one left over from the former bit,
  // fails here.
  ASSERT_EQ(grants.size(), 2u);
  EXPECT_NE(grants[0].find("INSERT ON `Kovra`.`"), std::string::npos);
}

TEST_F(UsersPage, DeleteAsksThenDropsBothAccounts) {
  std::string id = AddViaPage(0);
  Select(id);
  seams::AnswerMessage(IDYES);
  Press(users_ids::kDelete);
  ASSERT_EQ(seams::Messages().size(), 1u);
  const auto& q = seams::Messages()[0];
  // The two blanks after the last name stand before the first and middle names, which Fill leaves
  // empty.
  EXPECT_EQ(q.text, QString("Удалить пользователя %1\n(Тестов  )\n?").arg(QString::fromStdString(id)));
  EXPECT_EQ(q.title, "");
  EXPECT_EQ(q.buttons, MsgButtons::YesNo);
  EXPECT_EQ(RowOf(id), -1);
  EXPECT_FALSE(test::AccountExists(id, "%"));
  EXPECT_FALSE(test::AccountExists(id, "localhost"));
  auto ids = login->UserIds();
  EXPECT_EQ(std::find(ids.begin(), ids.end(), id), ids.end());
}

TEST_F(UsersPage, AdministratorCannotBeDeletedInAnyLetterCase) {
  list()->SelectRow(RowOf("Administrator"));
  Press(users_ids::kDelete);
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Администратора удалить невозможно"});
  // Changes the letter case in the table behind the page's back; the press on clear then reloads
  // the list so that the row can be found under its new spelling.
  test::RootExec("UPDATE Kovra.users SET ID='aDMINISTRATOR' WHERE ID='Administrator'");
  Press(users_ids::kClear);
  seams::Reset();
  list()->SelectRow(RowOf("aDMINISTRATOR"));
  Press(users_ids::kDelete);
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Администратора удалить невозможно"});
  // Puts the stored login back, since other tests look for "Administrator" in exactly this
  // spelling.
  test::RootExec("UPDATE Kovra.users SET ID='Administrator' WHERE ID='aDMINISTRATOR'");
  seams::Reset();
  // With no row selected, both delete and edit must stop at a message; no dialog is driven here.
  list()->SelectRow(-1);
  Press(users_ids::kDelete);
  Press(users_ids::kEdit);
  EXPECT_EQ(MessageTexts(), (std::vector<QString>{"Пользователь не выбран", "Пользователь не выбран"}));
}

TEST_F(UsersPage, EditingAdministratorsNamesKeepsItAbleToManageUsers) {
  list()->SelectRow(RowOf("Administrator"));
  Drive<WCD_UserEdit>([&](WCD_UserEdit& d) {
    // Administrator's privilege boxes are hidden, so an edit of its names has no way to show or
    // change its bits.
    for (int bit = 0; bit < kRoleBits; ++bit) EXPECT_TRUE(d.ui.Control(UserEditCheckId(bit))->isHidden());
    test::Type(d.ui, user_edit_ids::kLName, "Главный");
    test::Press(d.ui, user_edit_ids::kOk);
  });
  Press(users_ids::kEdit);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(list()->ItemText(0, 1), "Главный  ");
  // Still manages users, now and after logging in again.
  std::string id = AddViaPage(PRIV_VIEW_USERS);
  EXPECT_NE(RowOf(id), -1);
  // Reconnecting proves that the rights are still held by the account on the server, not merely by
  // the session that was open during the edit.
  Login().connection.Close();
  ASSERT_EQ(Connect(Login().connection, test::AdminParams()), 0);
  Select(id);
  seams::AnswerMessage(IDYES);
  Press(users_ids::kDelete);
  EXPECT_EQ(RowOf(id), -1);
  EXPECT_FALSE(test::AccountExists(id, "%"));
}

TEST_F(UsersPage, FailedEditTellsTheUserAndKeepsTheRow) {
  std::string id = AddViaPage(PRIV_ADD_PATIENTS);
  std::string other = AddViaPage(0);
  Select(id);
  Drive<WCD_UserEdit>([&](WCD_UserEdit& d) {
    // Renaming to a login whose accounts exist must fail as a whole: the last name typed along
    // with it may not reach the row either.
    test::Type(d.ui, user_edit_ids::kId, QString::fromStdString(other));  // its accounts exist
    test::Type(d.ui, user_edit_ids::kLName, "Другой");
    test::Press(d.ui, user_edit_ids::kOk);
  });
  Press(users_ids::kEdit);
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Не удалось изменить данные пользователя"});
  EXPECT_EQ(list()->ItemText(RowOf(id), 1), "Тестов  ");
}

// With the server out of reach, a user's save fails with one message that
// names the cause; reading the row back afterwards adds none.
TEST_F(UsersPage, AFailedSaveWithoutTheServerSaysSoOnce) {
  std::string id = AddViaPage(PRIV_ADD_PATIENTS);
  Select(id);
  Drive<WCD_UserEdit>([&](WCD_UserEdit& d) {
    test::Type(d.ui, user_edit_ids::kLName, "Другой");
    // Done inside the dialog, because opening the editor still needs the server to read the
    // record. The passwords are spoiled before the kill, so the lost connection cannot simply be
    // opened again during the save.
    Login().userParams.password = Login().readParams.password = "no longer this one";
    test::KillAndWait(Login().connection.get());
    test::Press(d.ui, user_edit_ids::kOk);
  });
  Press(users_ids::kEdit);
  EXPECT_EQ(MessageTexts(),
            std::vector<QString>{"Не удалось изменить данные пользователя\nНет связи с сервером базы данных."});
}

TEST_F(UsersPage, UserDeletedElsewhereBeforeEditing) {
  std::string id = AddViaPage(0);
  // Removes the row directly, so the page's list is out of date and the user can still be
  // selected.
  test::RootExec("DELETE FROM Kovra.users WHERE ID='" + id + "'");
  Select(id);
  Press(users_ids::kEdit);
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_TRUE(MessageTexts()[0].contains(QString::fromStdString(id)));
  EXPECT_EQ(RowOf(id), -1);  // the list shows the server's truth again
}

TEST_F(UsersPage, ViewOnlyUserSeesViewAndNoAddOrDelete) {
  std::string id = AddViaPage(PRIV_VIEW_USERS);
  Login().connection.Close();
  // Builds a new page for the user just added, whose single bit allows viewing users but not
  // changing them.
  LogIn(id, test::ParamsFor(id, "pw1"));
  EXPECT_TRUE(Button(users_ids::kAdd)->isHidden());
  EXPECT_TRUE(Button(users_ids::kDelete)->isHidden());
  // The edit button stays for a viewer, under a caption that promises viewing only.
  EXPECT_FALSE(Button(users_ids::kEdit)->isHidden());
  EXPECT_EQ(Button(users_ids::kEdit)->text(), "Просмотр");
  // At least Administrator and the user itself are listed.
  EXPECT_GE(list()->count(), 2);
}

TEST_F(UsersPage, FilterByLoginFirstNameAndPrivileges) {
  std::string a = AddViaPage(PRIV_ADD_PATIENTS, "Альфа"), b = AddViaPage(PRIV_EDIT_USERS, "Бета");
  test::Type(page->ui, users_ids::kLogin, QString::fromStdString(a.substr(0, 2)));  // typing runs the select
  EXPECT_TRUE(Column(0).contains(QString::fromStdString(a)));
  EXPECT_FALSE(Column(0).contains("Administrator"));
  test::Type(page->ui, users_ids::kLogin, QString::fromStdString(a));
  EXPECT_EQ(Column(0), QStringList{QString::fromStdString(a)});
  Press(users_ids::kClear);
  EXPECT_EQ(page->ui.Get<QLineEdit>(users_ids::kLogin)->text(), "");

  // The editor steps fill in no first name, so it is written straight to the table, encoded by Cp
  // as the stored texts are; the typing that follows runs a new select and picks it up.
  test::RootExec("UPDATE Kovra.users SET FNAME='" + Cp("Зоя") + "' WHERE ID='" + b + "'");
  test::Type(page->ui, users_ids::kFName, "зо");  // first name only; case ignored
  EXPECT_EQ(Column(0), QStringList{QString::fromStdString(b)});
  Press(users_ids::kClear);

  Drive<WCD_UserPrivEdit>([](WCD_UserPrivEdit& d) {
    // Box ids run on from kBit0, so adding 9 reaches the box for bit 9, and the criterion then
    // shows its letter at place 9 of the twelve.
    test::Press(d.ui, user_priv_ids::kBit0 + 9);  // bit 9: edits users
    test::Press(d.ui, user_priv_ids::kOk);
  });
  Press(users_ids::kChoose);
  EXPECT_EQ(page->ui.Get<QLineEdit>(users_ids::kPrivileges)->text(), "---------v--");
  EXPECT_TRUE(Column(0).contains(QString::fromStdString(b)));
  EXPECT_FALSE(Column(0).contains(QString::fromStdString(a)));
  Drive<WCD_UserPrivEdit>([](WCD_UserPrivEdit& d) { d.reject(); });  // cancelled: criterion dropped
  Press(users_ids::kChoose);
  EXPECT_EQ(page->ui.Get<QLineEdit>(users_ids::kPrivileges)->text(), "");
  EXPECT_TRUE(Column(0).contains(QString::fromStdString(a)));
}

TEST_F(UsersPage, HeaderClickSortsAndKeysMoveWithRows) {
  AddViaPage(0, "Яковлев");
  AddViaPage(0, "Абрамов");
  std::map<QString, int64_t> keyOf;
  // Keys are remembered by login, not by row number, because sorting changes the row numbers.
  for (int i = 0; i < list()->count(); ++i) keyOf[list()->ItemText(i, 0)] = list()->key(i);
  test::ClickHeader(list(), 1);
  QStringList names = Column(1);
  // Names are compared by their cp1251 bytes, taken as unsigned. Cyrillic "А" is then 192 and
  // follows Latin "A" at 65; as a signed char it would be -64 and come first.
  auto bytes = [](const QString& t) {
    std::string s = ToCpOrEmpty(t);
    return std::vector<unsigned char>(s.begin(), s.end());
  };
  for (int i = 1; i < names.size(); ++i) EXPECT_LE(bytes(names[i - 1]), bytes(names[i])) << i;
  for (int i = 0; i < list()->count(); ++i) EXPECT_EQ(list()->key(i), keyOf[list()->ItemText(i, 0)]);
  test::ClickHeader(list(), 1);
  // A second click on the same header must give the exact reverse. Equal names do no harm, as only
  // their texts are compared.
  EXPECT_EQ(Column(1), QStringList(names.rbegin(), names.rend()));
}

TEST_F(UsersPage, BadInputIsRefusedClearly) {
  // Each case breaks one rule of the editor; the 129 letters are one more than the 128 that the
  // expected message names.
  struct Case {
    QString id, pw;
    const char* expected;  // part of the message
  } cases[] = {
      {"", "pw", "Введите имя"},
      {QString(129, 'x'), "pw", "128"},
      {"administrator", "pw", "уже существует"},  // an existing name in another letter case
      {"fresh_user_no_pw", "", "Введите пароль"},
  };
  for (const Case& c : cases) {
    seams::Reset();
    Drive<WCD_UserEdit>([&](WCD_UserEdit& d) {
      // Fill ends by pressing OK, so the refusal is already on record when the next line runs.
      Fill(d, c.id, c.pw, "Имя", 0);
      EXPECT_TRUE(d.isVisible());  // kept open
      seams::AnswerMessage(IDNO);  // what was typed is dropped
      d.reject();
    });
    Press(users_ids::kAdd);
    // The refusal comes first, then the question that reject() asks about the changed data. The
    // reset at the top of the loop keeps earlier cases out of this count.
    ASSERT_EQ(MessageTexts().size(), 2u) << c.expected;
    EXPECT_EQ(MessageTexts()[1], "Данные пользователя изменены.\nСохранить данные?");
    EXPECT_TRUE(MessageTexts()[0].contains(QString::fromUtf8(c.expected))) << MessageTexts()[0].toStdString();
  }
}

// Editing Administrator through the page, "x" then OK keeps its rights on
// the server: its next login still has every tab.
TEST_F(UsersPage, AdministratorKeepsItsBitsAfterClearAndOk) {
  // Reads the bits from the table, so the check does not depend on what the editor or the list
  // holds.
  const auto role = [] { return std::stoul(test::RootQuery("SELECT ROLE FROM Kovra.users WHERE ID='Administrator'")[0]); };
  Select("Administrator");
  Drive<WCD_UserEdit>([](WCD_UserEdit& d) {
    test::Click(d.ui.Get<QPushButton>(user_edit_ids::kClear));
    test::Click(d.ui.Get<QPushButton>(user_edit_ids::kOk));
  });
  Press(users_ids::kEdit);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_TRUE(role() & PRIV_SUPERUSER) << role();
  // The grants come as separate lines whose order is not relied on, so each right is searched for
  // across all of them.
  bool all = false, manages = false;
  for (const std::string& g : test::GrantsOf("'Administrator'@'%'")) {
    all = all || g.starts_with("GRANT SELECT, INSERT, UPDATE, DELETE ON `Kovra`.`users`");
    manages = manages || g.starts_with("GRANT EXECUTE ON PROCEDURE `Kovra`.`kovra_create_account`");
  }
  EXPECT_TRUE(all);
  EXPECT_TRUE(manages);
}

TEST(UserEditors, BitsInAndOut) {
  seams::Reset();
  // OK hands the record to the page; here every store succeeds.
  auto editor = [](const UserRecord& r) {
    auto e = std::make_unique<WCD_UserEdit>(r, WCD_UserEdit::kEdit, nullptr);
    // Stands in for the page's store, so OK can complete without a page or a server.
    e->store.Wire([](const UserRecord&, const std::string&) { return true; });
    return e;
  };
  UserRecord super{"boss", "", "", "", "", 0xFFFFFFFFu};
  auto e = editor(super);
  for (int bit = 0; bit < kRoleBits; ++bit) EXPECT_TRUE(e->ui.Checked(UserEditCheckId(bit)));
  e->OnOK();
  // All 32 bits went in and 0xFFF comes out: OK builds the value from the twelve boxes, and bits
  // without a box are dropped.
  EXPECT_EQ(e->record.ROLE, 0xFFFu);

  // Administrator's boxes are hidden: "x" must not clear what it cannot show.
  UserRecord admin{"Administrator", "A", "", "", "", 0x400};
  auto a = editor(admin);
  a->show();
  test::Click(a->ui.Get<QPushButton>(user_edit_ids::kClear));
  test::Click(a->ui.Get<QPushButton>(user_edit_ids::kOk));
  // 0x400 is bit 10 and must survive both the clear and OK, although no box on screen shows it.
  EXPECT_EQ(a->record.ROLE, 0x400u);

  // 0x803 is bits 0, 1 and 11; clearing must bring all three to zero and leave the names alone.
  UserRecord plain{"u", "L", "F", "M", "P", 0x803};
  auto x = editor(plain);
  x->OnClearBits();
  x->OnOK();
  EXPECT_EQ(x->record.ROLE, 0u);
  EXPECT_EQ(x->record.LNAME, "L");

  // 0x801 is bits 0 and 11. The chooser returns 0x001, as it offers the first but not the second.
  WCD_UserPrivEdit p(nullptr, 0x801);
  EXPECT_TRUE(p.ui.Checked(user_priv_ids::kBit0));
  p.OnOK();
  EXPECT_EQ(p.flags, 0x001u);  // no bit 11 here
}

}  // namespace
}  // namespace kovra

namespace kovra {
namespace {

TEST_F(UsersPage, CyrillicLoginAndPasswordWork) {
  // The process id keeps logins of separate runs apart.
  const QString id = QString("Сотрудник_%1").arg(getpid());
  // The password mixes Cyrillic with both kinds of quote and a backslash, so encoding and escaping
  // are tried together, first when the account is made and again at login.
  test::Drive<WCD_UserEdit>([&](WCD_UserEdit& d) { Fill(d, id, "пароль'\"\\", "Ёлкин", PRIV_VIEW_USERS); });
  Press(users_ids::kAdd);
  ASSERT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  EXPECT_EQ(list()->ItemText(0, 0), id);
  EXPECT_EQ(list()->ItemText(0, 1), "Ёлкин  ");
  Login().connection.Close();
  QStringList tabs;
  test::Drive<WCDMain>([&](WCDMain& m) {
    for (int i = 0; i < m.tabs()->bar()->count(); ++i) tabs << m.tabs()->bar()->tabText(i);
    m.accept();
  });
  LogInThroughTheWindow(id, "пароль'\"\\");
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  EXPECT_EQ(tabs, QStringList{"Пользователи"});
}

}  // namespace
}  // namespace kovra

namespace kovra {
namespace {

// A change of a user cut short (the user's connection lost between two of
// its account statements) shows on the page as what it is, never as a
// complete user; made again from the page, after logging in again, it is
// finished.
class UsersPageCutShort : public UsersPage {
 protected:
  // The connection is killed just before the statement that starts with
  // `prefix` goes out for the `nth` time (from 1).
  std::unique_ptr<test::StatementSteps> CutBefore(const std::string& prefix, int nth = 1) {
    // The count sits behind a shared pointer because the lambda captures by copy; copies of it
    // still count together.
    auto seen = std::make_shared<int>(0);
    return std::make_unique<test::StatementSteps>([=](int, MYSQL* c, std::string_view sql) {
      // Statements with another prefix do not advance the count, and equality makes the cut happen
      // once. With nth 2 the first match passes, the second is cut, and a third would pass.
      if (sql.starts_with(prefix) && ++*seen == nth)
        test::RootExec("KILL CONNECTION " + std::to_string(mysql_thread_id(c)));
    });
  }
  // Opens the Administrator session again after a cut and clears the recorded messages, so what is
  // checked next comes from the second try alone.
  void LogInAgain() {
    Login().connection.Close();
    ASSERT_EQ(Connect(Login().connection, test::AdminParams()), 0);
    seams::Reset();
  }
  // The row is tested first, so a missing user reads as "(no row)" rather than as a user without
  // rights.
  QString Rights(const std::string& id) { return RowOf(id) < 0 ? "(no row)" : list()->ItemText(RowOf(id), 3); }
  // Counts rows with this login; RowOf stops at the first and would not notice a duplicate.
  int Rows(const std::string& id) { return static_cast<int>(Column(0).count(QString::fromStdString(id))); }
};

TEST_F(UsersPageCutShort, AddShownUnfinishedThenAddedAgain) {
  const std::string id = test::UniqueName("cut");
  auto fill = [&](WCD_UserEdit& d) { Fill(d, QString::fromStdString(id), "pw1", "Обрыв", PRIV_ADD_PATIENTS); };
  {
    // The inner block ends the watch on statements before the second try, which must run uncut.
    auto cut = CutBefore("CALL kovra_create_account", 2);  // one account made, not the other
    Drive<WCD_UserEdit>(fill);
    Press(users_ids::kAdd);
  }
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Не удалось добавить пользователя\nНет связи с сервером базы данных."});
  EXPECT_EQ(Rights(id), "p----------- (добавление не завершено)");
  LogInAgain();
  Drive<WCD_UserEdit>(fill);  // the login is free again for this one addition
  Press(users_ids::kAdd);
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  EXPECT_EQ(Rights(id), "p-----------");
  // The second addition must take over the unfinished row, not put another beside it.
  EXPECT_EQ(Rows(id), 1);
  EXPECT_TRUE(CanConnect(id, "pw1"));
  EXPECT_TRUE(test::AccountExists(id, "localhost"));
}

TEST_F(UsersPageCutShort, DeleteShownUnfinishedThenDeletedAgain) {
  const std::string id = AddViaPage(PRIV_VIEW_USERS);
  Select(id);
  seams::AnswerMessage(IDYES);
  {
    auto cut = CutBefore("CALL kovra_drop_account", 2);  // one account dropped, not the other
    Press(users_ids::kDelete);
  }
  // The delete question was recorded first, so the failure is the last message.
  EXPECT_EQ(MessageTexts().back(), "Не удалось удалить пользователя\nНет связи с сервером базы данных.");
  EXPECT_EQ(Rights(id), "--------u--- (удаление не завершено)");
  LogInAgain();
  // The unfinished row is still listed and can be selected and deleted like any other.
  Select(id);
  seams::AnswerMessage(IDYES);
  Press(users_ids::kDelete);
  EXPECT_EQ(MessageTexts().size(), 1u);  // the question only
  EXPECT_EQ(RowOf(id), -1);
  EXPECT_FALSE(test::AccountExists(id, "%"));
  EXPECT_FALSE(test::AccountExists(id, "localhost"));
}

TEST_F(UsersPageCutShort, RenameShownUnfinishedThenMadeAgain) {
  const std::string id = AddViaPage(PRIV_ADD_PATIENTS), renamed = id + "_r";
  // The password is left empty, which keeps the present one: the last check connects under the new
  // login with "pw1".
  auto edit = [&](WCD_UserEdit& d) { Fill(d, QString::fromStdString(renamed), "", "Новое", PRIV_ADD_SAMPLES); };
  Select(id);
  {
    auto cut = CutBefore("START TRANSACTION", 2);  // renamed, the row not yet written
    Drive<WCD_UserEdit>(edit);
    Press(users_ids::kEdit);
  }
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Не удалось изменить данные пользователя\nНет связи с сервером базы данных."});
  // The row still carries the old login and the old bits, while an account already exists under
  // the new login.
  EXPECT_EQ(Rights(id), "p----------- (изменение не завершено)");
  EXPECT_TRUE(test::AccountExists(renamed, "%"));  // what is left
  LogInAgain();
  // The second try starts from the old login, the one the row still shows.
  Select(id);
  Drive<WCD_UserEdit>(edit);
  Press(users_ids::kEdit);
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  EXPECT_EQ(RowOf(id), -1);
  EXPECT_EQ(Rights(renamed), "-s----------");
  EXPECT_TRUE(CanConnect(renamed, "pw1"));
}

}  // namespace
}  // namespace kovra
