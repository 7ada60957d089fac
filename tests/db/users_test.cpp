/*
 * Runs the user management functions against a live test server and checks what is left there: the
 * row in the users table, the accounts at '%' and 'localhost', and their grants. Tests usually
 * create users under unique names through the fixture's record builder, make one change, then read
 * the result back through separate queries and fresh logins instead of relying on the return code
 * alone. Refused changes matter as much as successful ones, so state is compared before and after
 * them. Setup steps use ASSERT because the checks after them mean nothing without the user. Log
 * checks clear the capture first, so that index 0 belongs to the call under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/users.h"
#include "support/test_env.h"

namespace kovra {
namespace {

using test::AccountExists;
using test::GrantsOf;
using test::RootExec;
using test::UniqueName;

class Users : public test::DbTest {
 protected:
  // Opens a new connection, so the answer reflects the accounts as the server has them now and not
  // a session opened earlier. Use it for users that hold some right on the database: the login
  // names one, and an account without rights there is turned away even with the right password.
  static bool CanConnect(const std::string& user, const std::string& pw) {
    DbConnection c;
    return Connect(c, test::ParamsFor(user, pw)) == 0;
  }
  // SHOW GRANTS of both accounts, as sets, with the account part cut off.
  static std::set<std::string> Grants(const std::string& id) {
    // A set makes the order of SHOW GRANTS irrelevant. The host stays in front of each entry, so a
    // right that is missing on just one of the two accounts still shows as a difference.
    std::set<std::string> out;
    for (const char* host : {"%", "localhost"}) {
      for (auto& g : GrantsOf("'" + id + "'@'" + host + "'")) {
        // The mark and the read views are every user's, not rights of the bits.
        if (g.starts_with("GRANT `kovra_account`") || g.find("`Kovra_read`.") != std::string::npos) continue;
        // "GRANT INSERT ON `Kovra`.`patients` TO ..." at host % becomes "%: GRANT INSERT ON
        // `Kovra`.`patients`". Whatever follows " TO ", a WITH GRANT OPTION included, is lost
        // here.
        out.insert(std::string(host) + ": " + test::SortedColumns(g.substr(0, g.find(" TO "))));
      }
    }
    return out;
  }
  // Builds the expected value for Grants: each text is entered once per host, so one grant gives
  // two entries. The texts must have the form Grants produces, with no " TO " part and with the
  // column names sorted.
  static std::set<std::string> Both(std::initializer_list<const char*> grants) {
    std::set<std::string> out;
    for (const char* host : {"%", "localhost"})
      for (auto* g : grants) out.insert(std::string(host) + ": " + g);
    return out;
  }
  // The name fields hold Cyrillic in cp1251, both kinds of quote and a trailing backslash, so each
  // insert or replace with this record also exercises the escaping of values.
  UserRecord Make(const std::string& id, RoleFlags role) {
    UserRecord r;
    r.ID = id;
    r.LNAME = Cp("Петров");
    r.FNAME = Cp("Пётр");
    r.MNAME = "O'Neil \"Jr\" \\";
    r.POSITION = Cp("лаборант");
    r.ROLE = role;
    return r;
  }
  // The id is used as a mask, not as an exact name: '*' and '?' are wildcards in it. The plain ids
  // of these tests match only themselves, apart from letter case.
  std::vector<UserRecord> Rows(const std::string& id) {
    UserFilter f;
    f.useID = 1;
    f.IDMask = id;
    std::vector<UserRecord> list;
    SelectUsers(admin(), f, list);
    return list;
  }
};

TEST_F(Users, InsertCreatesRowAccountsAndExactlyTheGrantsOfItsBits) {
  std::string id = UniqueName("ins");
  // The password contains a quote and a backslash; the login after it succeeds only if both
  // reached the account unchanged.
  ASSERT_EQ(InsertUser(Make(id, PRIV_ADD_PATIENTS | PRIV_ADD_SAMPLES | PRIV_VIEW_USERS), "pw'1\\", 1), 0);
  EXPECT_TRUE(CanConnect(id, "pw'1\\"));
  // Three bits give five grants per host, ten entries in all. Since the sets must be equal, a
  // surplus grant fails the test just as a missing one does.
  EXPECT_EQ(Grants(id), Both({"GRANT INSERT ON `Kovra`.`patients`", "GRANT INSERT ON `Kovra`.`samples`",
                              "GRANT INSERT ON `Kovra`.`analysis`", "GRANT SELECT ON `Kovra`.`users`",
                              "GRANT SELECT ON `Kovra`.`audit_history`"}));
  auto rows = Rows(id);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].LNAME, Cp("Петров"));
  EXPECT_EQ(rows[0].FNAME, Cp("Пётр"));
  EXPECT_EQ(rows[0].MNAME, "O'Neil \"Jr\" \\");
  // 0x1 | 0x2 | 0x100. A value still carrying the mark of an unfinished add, 0x90000103, would not
  // compare equal.
  EXPECT_EQ(rows[0].ROLE, 0x103u);

  // A user without bits is valid: the row and accounts are made, and nothing remains once Grants
  // has left out what all users get.
  std::string none = UniqueName("none");
  ASSERT_EQ(InsertUser(Make(none, 0), "x", 1), 0);
  EXPECT_TRUE(Grants(none).empty());
}

TEST_F(Users, EveryBitGrantsItsStatements) {
  std::string id = UniqueName("all");
  ASSERT_EQ(InsertUser(Make(id, 0xFFF), "p", 1), 0);
  for (const char* host : {"%", "localhost"}) {
    // The privilege tables are read directly as root, because Grants filters its output while
    // these rows show table and column rights separately.
    std::string who = "User='" + id + "' AND Host='" + host + "'";
    // No right on the database as a whole: nothing on the audit trail but
    // reading it, nothing that alters, drops or triggers.
    EXPECT_EQ(test::RootQuery("SELECT Db FROM mysql.db WHERE " + who), std::vector<std::string>{});
    // Columns are joined by tabs, so a table without column rights ends in a bare tab. Column_priv
    // is the union over the table's columns; the next query lists them one by one.
    EXPECT_EQ(test::RootQuery("SELECT Table_name, Table_priv, Column_priv FROM mysql.tables_priv WHERE Db = 'Kovra' AND " + who +
                              " ORDER BY Table_name"),
              (std::vector<std::string>{
                  "analysis\tSelect,Insert,Update,Delete\t",
                  "audit_history\tSelect\t",
                  "patients\tSelect,Insert,Update,Delete\tSelect,Update",
                  "samples\tSelect,Insert,Update,Delete\tSelect,Update",
                  "users\tSelect,Insert,Update,Delete\t"}));
    // The column rights of the narrower bits are stored even where a table right already covers
    // them. ID has Select but no Update in both tables.
    EXPECT_EQ(test::RootQuery("SELECT Table_name, Column_name, Column_priv FROM mysql.columns_priv WHERE Db = 'Kovra' AND " + who +
                              " ORDER BY Table_name, Column_name"),
              (std::vector<std::string>{
                  "patients\tCOMMENT\tSelect", "patients\tCUR_STATUS\tSelect,Update", "patients\tDIAG\tSelect",
                  "patients\tDIAG_DATE\tSelect", "patients\tDIAG_DESCR\tSelect", "patients\tID\tSelect",
                  "patients\tSEX\tSelect", "patients\tST_DATE\tSelect,Update", "samples\tID\tSelect",
                  "samples\tLOCATION\tSelect,Update", "samples\tLOCDESCR\tSelect,Update",
                  "samples\tLOCTYPE\tSelect,Update", "samples\tSFORM\tSelect,Update",
                  "samples\tSTORDATE\tSelect,Update"}));
  }
}

// A manager of users acts only within its own rights, and never on root,
// the owner or an account that is not the program's; a refusal leaves
// nothing behind.
TEST_F(Users, AManagerGivesOnlyTheRightsItHolds) {
  // Three roles in the cases below: op is the manager who acts, mine a user within op's rights,
  // and boss a superuser whom op must not touch.
  const std::string op = UniqueName("op"), mine = UniqueName("mine"), boss = UniqueName("boss");
  const RoleFlags opRole = PRIV_EDIT_USERS | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_EDIT_SAMPLE_LOCATION;
  ASSERT_EQ(InsertUser(Make(op, opRole), "op", 1), 0);
  ASSERT_EQ(InsertUser(Make(boss, PRIV_SUPERUSER), "boss", 1), 0);
  RootExec("CREATE USER '" + UniqueName("stray") + "'");
  DbConnection opc;
  ASSERT_EQ(Connect(opc, test::ParamsFor(op, "op")), 0);
  // Borrowed from opc, which has to stay open while the cases run, as their lambdas use this
  // handle.
  MYSQL* c = opc.get();
  // A permitted insert comes first. It shows that op's connection and rights work, so the failures
  // that follow are refusals and not a broken setup.
  ASSERT_EQ(InsertUserOn(c, Make(mine, PRIV_EDIT_ANALYSIS_RESULTS | PRIV_EDIT_SAMPLE_LOCATION), "pw", 1), 0);
  // Two grants on each of the two hosts.
  EXPECT_EQ(Grants(mine).size(), 4u);

  // "untouched" names an existing user whose grants and row must survive the attempt; it is empty
  // where there is no such user to compare.
  struct Case { const char* what; std::function<int()> change; std::string untouched; } cases[] = {
      {"add with a bit it lacks", [&] { return InsertUserOn(c, Make(UniqueName("more"), PRIV_ADD_PATIENTS), "pw", 1); }, ""},
      {"add a superuser", [&] { return InsertUserOn(c, Make(UniqueName("super"), PRIV_SUPERUSER), "pw", 1); }, ""},
      {"raise another's bits", [&] { return ReplaceUserOn(c, mine, Make(mine, PRIV_ADD_PATIENTS)); }, mine},
      {"raise its own bits", [&] { return ReplaceUserOn(c, op, Make(op, opRole | PRIV_ADD_SAMPLES)); }, op},
      {"lower its own bits", [&] { return ReplaceUserOn(c, op, Make(op, PRIV_EDIT_USERS)); }, op},
      {"its own ROLE to nonsense", [&] {
         // Sent as plain SQL, past the checks ReplaceUserOn could make, so the server itself has
         // to refuse it. 4096 is bit 12, just above the twelve rights bits.
         return Execute(c, "UPDATE users SET ROLE = 1024 | 4096 WHERE ID = '" + op + "'", "refused");
       }, op},
      {"a superuser's password", [&] { return SetUserPasswordOn(c, boss, "taken"); }, boss},
      {"delete a superuser", [&] { return DeleteUserOn(c, boss, 1); }, boss},
      {"rename a superuser", [&] { return ReplaceUserOn(c, boss, Make(UniqueName("gone"), PRIV_SUPERUSER)); }, boss},
      {"root's password", [&] { return Execute(c, "CALL kovra_set_password('root', 'localhost', '*2470C0C06DEE42FD1618BB99005ADCA2EC9D1E19')", "refused"); }, ""},
      {"drop root", [&] { return Execute(c, "CALL kovra_drop_account('root', 'localhost')", "refused"); }, ""},
      {"a stray account", [&] { return Execute(c, "CALL kovra_rename_account('mariadb.sys', 'x')", "refused"); }, ""},
      {"root's row and account", [&] {
         // Passes only if both steps are refused: a successful insert returns 0 at once, which
         // counts as failure, and otherwise the result is that of the delete.
         return InsertUserOn(c, Make("root", 0), "pw", 1) == 0 ? 0 : DeleteUserOn(c, "root", 1);
       }, ""},
      {"the server-wide right", [&] { return Execute(c, "CREATE USER 'intruder'", "refused"); }, ""},
  };
  for (const Case& k : cases) {
    // Taken anew for each case, so a failure is reported against the case that caused it.
    const auto before = k.untouched.empty() ? std::set<std::string>{} : Grants(k.untouched);
    const auto rows = k.untouched.empty() ? std::vector<UserRecord>{} : Rows(k.untouched);
    EXPECT_NE(k.change(), 0) << k.what;
    if (!k.untouched.empty()) {
      EXPECT_EQ(Grants(k.untouched), before) << k.what;
      // Guards the index on the next line, and catches a rename or delete that was reported as
      // refused but still removed the row.
      ASSERT_EQ(Rows(k.untouched).size(), 1u) << k.what;
      EXPECT_EQ(Rows(k.untouched)[0].ROLE, rows.at(0).ROLE) << k.what;
    }
  }
  // The attempt to set the password to "taken" had no effect.
  EXPECT_TRUE(CanConnect(boss, "boss"));
  // 'intruder' and 'x' are the names that the CREATE USER and rename cases would have left behind.
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM mysql.user WHERE User IN ('intruder', 'x')").at(0), "0");
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM mysql.user WHERE User = 'root'").at(0) != "0", true);
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM Kovra.users WHERE ID = 'root'").at(0), "0");
}

TEST_F(Users, InsertOfAnExistingUserChangesNothing) {
  std::string id = UniqueName("dup");
  ASSERT_EQ(InsertUser(Make(id, PRIV_ADD_PATIENTS), "first", 1), 0);
  // The second insert differs in both rights and password, so any part of it that took effect
  // would show in one of the three checks that follow.
  EXPECT_NE(InsertUser(Make(id, PRIV_SUPERUSER), "second", 1), 0);
  EXPECT_TRUE(CanConnect(id, "first"));
  EXPECT_EQ(Rows(id).at(0).ROLE, PRIV_ADD_PATIENTS);
  EXPECT_EQ(Grants(id), Both({"GRANT INSERT ON `Kovra`.`patients`"}));
  // The row is there but the accounts are not: the accounts fail, the row goes again.
  std::string ghost = UniqueName("ghost");
  // Without a host part the account is made at '%', which is why the last check of this test looks
  // there.
  RootExec("CREATE USER '" + ghost + "'");
  EXPECT_NE(InsertUser(Make(ghost, 0), "pw", 1), 0);
  EXPECT_TRUE(Rows(ghost).empty());
  EXPECT_TRUE(AccountExists(ghost, "%"));  // not ours to drop
}

TEST_F(Users, DeleteDropsBothAccountsAndReportsAnyFailure) {
  std::string id = UniqueName("del");
  ASSERT_EQ(InsertUser(Make(id, PRIV_VIEW_USERS), "pw", 1), 0);
  EXPECT_EQ(DeleteUser(id, 1), 0);
  EXPECT_TRUE(Rows(id).empty());
  EXPECT_FALSE(AccountExists(id, "%"));
  EXPECT_FALSE(AccountExists(id, "localhost"));
  // Only the local account is missing: the row and the other account still go,
  // and the failure is reported although the last statement succeeded.
  std::string half = UniqueName("half");
  ASSERT_EQ(InsertUser(Make(half, 0), "pw", 1), 0);
  // Takes away the '%' account, so 'localhost' is the one that DeleteUser still finds and must
  // drop in spite of the error.
  RootExec("DROP USER '" + half + "'@'%'");
  capture->ClearLog();
  EXPECT_NE(DeleteUser(half, 1), 0);
  EXPECT_FALSE(AccountExists(half, "localhost"));
  EXPECT_EQ(capture->LogLines().at(0), "Error in user deletion");
}

// Account names are case-sensitive on the server, so the two spellings are different accounts, and
// the old one must be gone afterwards. The password has to survive the move.
TEST_F(Users, RenameMovesBothAccountsAlsoForALetterCaseChange) {
  std::string id = UniqueName("ren");
  ASSERT_EQ(InsertUser(Make(id, PRIV_ADD_PATIENTS), "pw", 1), 0);
  std::string upper = id;
  upper[0] = 'R';
  EXPECT_EQ(RenameUser(id, upper), 0);
  EXPECT_TRUE(AccountExists(upper, "%"));
  EXPECT_TRUE(AccountExists(upper, "localhost"));
  EXPECT_FALSE(AccountExists(id, "%"));
  EXPECT_TRUE(CanConnect(upper, "pw"));
}

TEST_F(Users, ReplaceChangesRowGrantsAndName) {
  std::string id = UniqueName("rep"), renamed = UniqueName("rep_new");
  // Of these three bits only PRIV_VIEW_ALL_NONPERSONAL is kept by the new record, which adds one
  // bit and changes the id and last name as well. A single ReplaceUser call thus has to revoke,
  // grant, rename and update.
  ASSERT_EQ(InsertUser(Make(id, PRIV_EDIT_PATIENT_STATUS | PRIV_VIEW_ALL_NONPERSONAL | PRIV_ADD_SAMPLES), "pw", 1), 0);
  UserRecord r = Make(renamed, PRIV_VIEW_ALL_NONPERSONAL | PRIV_EDIT_SAMPLE_ANALYSIS_ANY);
  r.LNAME = Cp("Сидоров");
  ASSERT_EQ(ReplaceUser(id, r), 0);
  EXPECT_TRUE(Rows(id).empty());
  auto rows = Rows(renamed);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].LNAME, Cp("Сидоров"));
  EXPECT_EQ(rows[0].ROLE, r.ROLE);
  EXPECT_TRUE(CanConnect(renamed, "pw"));
  // Bit 4's column rights are gone, bit 7's overlapping ones stay.
  EXPECT_EQ(Grants(renamed),
            Both({"GRANT SELECT, INSERT, UPDATE, DELETE ON `Kovra`.`samples`",
                  "GRANT SELECT, INSERT, UPDATE, DELETE ON `Kovra`.`analysis`",
                  "GRANT SELECT (`COMMENT`, `CUR_STATUS`, `DIAG_DATE`, `DIAG_DESCR`, `DIAG`, `ID`, "
                  "`SEX`, `ST_DATE`) ON `Kovra`.`patients`"}))
      << "actual: " << ::testing::PrintToString(Grants(renamed));
}

// Revoking a table's privilege takes it from the table's columns as well:
// the column rights the new bits keep are there afterwards.
TEST_F(Users, ReplaceKeepsColumnRightsThatATableRevokeSweeps) {
  std::string id = UniqueName("cols");
  // Each of the two tables gets a wide bit and a narrow one. The replace drops only the wide bits,
  // so table rights are revoked while column rights on the same tables must remain.
  ASSERT_EQ(InsertUser(Make(id, PRIV_EDIT_PATIENT_ANY | PRIV_EDIT_PATIENT_STATUS | PRIV_EDIT_SAMPLE_ANALYSIS_ANY |
                                    PRIV_EDIT_SAMPLE_LOCATION),
                       "pw", 1),
            0);
  ASSERT_EQ(ReplaceUser(id, Make(id, PRIV_EDIT_PATIENT_STATUS | PRIV_EDIT_SAMPLE_LOCATION)), 0);
  EXPECT_EQ(Grants(id),
            Both({"GRANT SELECT (`CUR_STATUS`, `ID`, `ST_DATE`), UPDATE (`CUR_STATUS`, `ST_DATE`) ON `Kovra`.`patients`",
                  "GRANT SELECT (`ID`, `LOCATION`, `LOCDESCR`, `LOCTYPE`, `SFORM`, `STORDATE`), UPDATE (`LOCATION`, "
                  "`LOCDESCR`, `LOCTYPE`, `SFORM`, `STORDATE`) ON `Kovra`.`samples`"}))
      << "actual: " << ::testing::PrintToString(Grants(id));
}

TEST_F(Users, FailedReplaceLeavesTheUserAsItWas) {
  std::string id = UniqueName("keep"), taken = UniqueName("taken");
  ASSERT_EQ(InsertUser(Make(id, PRIV_ADD_PATIENTS), "pw", 1), 0);
  ASSERT_EQ(InsertUser(Make(taken, 0), "pw", 1), 0);
  auto before = Grants(id);
  // The new name's accounts exist already: the rename is refused.
  EXPECT_NE(ReplaceUser(id, Make(taken, PRIV_SUPERUSER)), 0);
  EXPECT_EQ(Rows(id).at(0).ROLE, PRIV_ADD_PATIENTS);
  EXPECT_EQ(Grants(id), before);
  // The user who owns the wanted name had no rights and must not have picked up those of the
  // refused record.
  EXPECT_TRUE(Grants(taken).empty());

  // A change refused midway (the manager may not give bit 3): row, name and
  // rights come back.
  std::string op = UniqueName("op");
  // op holds PRIV_ADD_PATIENTS, so that part of the new record is allowed, and only the added
  // PRIV_EDIT_ANALYSIS_RESULTS exceeds its rights. The id changes too, so the rename has to be
  // undone along with the rest.
  ASSERT_EQ(InsertUser(Make(op, PRIV_EDIT_USERS | PRIV_ADD_PATIENTS), "op", 1), 0);
  DbConnection opc;
  ASSERT_EQ(Connect(opc, test::ParamsFor(op, "op")), 0);
  std::string other = UniqueName("moved");
  EXPECT_NE(ReplaceUserOn(opc.get(), id, Make(other, PRIV_ADD_PATIENTS | PRIV_EDIT_ANALYSIS_RESULTS)), 0);
  EXPECT_EQ(Rows(id).size(), 1u);
  EXPECT_TRUE(Rows(other).empty());
  EXPECT_EQ(Grants(id), before);
  EXPECT_TRUE(CanConnect(id, "pw"));
}

TEST_F(Users, ReplacingAdministratorKeepsItsServerRights) {
  UserRecord admin;
  ASSERT_EQ(LoadUserRecord(nullptr, "Administrator", admin), 0);
  admin.ROLE = PRIV_SUPERUSER;
  admin.LNAME = Cp("Главный");
  // The account being replaced is the one this connection is logged in with, so a right lost on
  // the way would also block the steps that follow.
  ASSERT_EQ(ReplaceUser("Administrator", admin), 0);
  // Still able to manage users on the same connection and on a new one.
  std::string id = UniqueName("after");
  EXPECT_EQ(InsertUser(Make(id, PRIV_SUPERUSER), "pw", 1), 0);
  EXPECT_EQ(SetUserPassword(id, "pw2"), 0);
  // Logging in again makes the server work out the rights afresh. The shared login connection must
  // be open again before DeleteUser uses it.
  Login().connection.Close();
  ASSERT_EQ(Connect(Login().connection, test::AdminParams()), 0);
  EXPECT_EQ(DeleteUser(id, 1), 0);
  auto g = Grants("Administrator");
  // Users are managed through EXECUTE on stored procedures, not through a server-wide right to
  // create users.
  EXPECT_TRUE(g.count("%: GRANT EXECUTE ON PROCEDURE `Kovra`.`kovra_create_account`"));
  for (const char* host : {"%", "localhost"})
    for (const std::string& grant : test::GrantsOf(std::string("'Administrator'@'") + host + "'")) {
      // Read from GrantsOf and not from Grants, which cuts off the text after " TO ", where WITH
      // GRANT OPTION would stand.
      EXPECT_EQ(grant.find("GRANT OPTION"), std::string::npos) << grant;
      // USAGE means no privilege at all, so the account holds nothing server-wide.
      if (grant.find("ON *.*") != std::string::npos) EXPECT_TRUE(grant.starts_with("GRANT USAGE ON *.*")) << grant;
    }
  EXPECT_TRUE(g.count("localhost: GRANT SELECT, INSERT, UPDATE, DELETE ON `Kovra`.`users`"));
}

TEST_F(Users, PasswordChangeTakesEffectOnBothAccounts) {
  std::string id = UniqueName("pwd");
  ASSERT_EQ(InsertUser(Make(id, PRIV_ADD_PATIENTS), "old", 1), 0);  // no rights: no database to connect to
  ASSERT_EQ(SetUserPassword(id, "n\"e'w\\"), 0);
  EXPECT_TRUE(CanConnect(id, "n\"e'w\\"));
  EXPECT_FALSE(CanConnect(id, "old"));
  capture->ClearLog();
  EXPECT_NE(SetUserPassword(UniqueName("nobody"), "x"), 0);
  EXPECT_EQ(capture->LogLines().at(0), "Error in password modification");
}

TEST_F(Users, LoginRecordIsTheExactRowOnly) {
  std::string base = UniqueName("exact");
  // Read as a pattern, base + ".x" would match base + "Zx". Only the latter exists during the
  // first two loads, so either one succeeding would mean the id was used as a mask.
  std::string dotted = base + ".x", other = base + "Zx";
  ASSERT_EQ(InsertUser(Make(other, PRIV_SUPERUSER), "pw", 1), 0);
  UserRecord r;
  r.ID = "untouched";
  // "." would match any character as a pattern; here it is a plain character.
  EXPECT_EQ(LoadUserRecord(nullptr, dotted, r), -1);
  EXPECT_EQ(LoadUserRecord(nullptr, base + "*", r), -1);
  // A failed load leaves the caller's record as it was.
  EXPECT_EQ(r.ID, "untouched");
  ASSERT_EQ(InsertUser(Make(dotted, PRIV_ADD_PATIENTS), "pw", 1), 0);
  auto params = test::ReadEverythingParams();
  EXPECT_EQ(LoadUserRecord(&params, dotted, r), 0);
  EXPECT_EQ(r.ID, dotted);
  EXPECT_EQ(r.ROLE, PRIV_ADD_PATIENTS);
  EXPECT_EQ(LoadUserRecord(&params, other, r), 0);
  EXPECT_EQ(r.ROLE, 0xFFFFFFFFu);  // normalised
  // No service connection: the message, and the record stays.
  params.password = "wrong";
  EXPECT_EQ(LoadUserRecord(&params, dotted, r), -1);
  // The one message of the whole test: the two loads above that found no row also returned -1, but
  // showed nothing.
  ASSERT_EQ(capture->messages.size(), 1u);
  EXPECT_EQ(capture->messages[0], "Не удается получить данные по пользователю");
  // Still the record of the last successful load.
  EXPECT_EQ(r.ID, other);
}

TEST_F(Users, ListFiltersWithMasksAndNormalises) {
  std::string p = UniqueName("lst");
  ASSERT_EQ(InsertUser(Make(p + "a", PRIV_EDIT_USERS), "pw", 1), 0);
  ASSERT_EQ(InsertUser(Make(p + "b", PRIV_ADD_PATIENTS), "pw", 1), 0);
  UserFilter f;
  f.useID = 1;
  f.IDMask = p + "*";
  std::vector<UserRecord> list;
  // The return value is the number of rows found, not a 0 for success.
  EXPECT_EQ(ListUsers(admin(), f, list), 2);
  EXPECT_EQ(list[0].ROLE, PRIV_EDIT_USERS | PRIV_VIEW_USERS);
  f.useROLE = 1;
  f.ROLEMask = PRIV_ADD_PATIENTS;
  // The role mask selects users who have all its bits, which leaves out p + "a". The list is
  // filled anew, otherwise its first entry would still be that user.
  EXPECT_EQ(ListUsers(admin(), f, list), 1);
  EXPECT_EQ(list[0].ID, p + "b");
  // Drops the id mask and role criterion, so the next search covers the whole table. Other tests'
  // users may share the first name, hence "at least 2".
  f = {};
  f.useNames = 1;
  f.FNAMEMask = Cp("пё*");  // letter case ignored by the server
  EXPECT_GE(ListUsers(admin(), f, list), 2);
}

}  // namespace
}  // namespace kovra
