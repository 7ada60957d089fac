// Nobody of the program rewrites history: no account it creates
// (Administrator and the service account by scripts/bootstrap, the users
// the users page makes, superusers included) may change, delete or forge
// the audit trail's rows or drop, replace or bypass its triggers; reading
// it, through its view, is the right of the roles that may.
#include <gtest/gtest.h>

#include <set>

#include "db/connection.h"
#include "db/login_context.h"
#include "db/users.h"
#include "support/test_env.h"

namespace kovra {
namespace {

struct Account {
  std::string name;
  ConnectionParams params;
  bool readsTrail;
};

// Administrator, the login window's account and a user of each privilege
// bit, of every bit, and a superuser, made as the users page makes them.
std::vector<Account> ProgramAccounts(MYSQL* admin) {
  std::vector<Account> out = {{"Administrator", test::AdminParams(), true},
                              {"login account", test::LoginListParams(), false}};
  std::vector<RoleFlags> roles;
  for (int bit = 0; bit < kRoleBits; ++bit) roles.push_back(1u << bit);
  roles.push_back(0xFFF);
  for (RoleFlags role : roles) {
    const std::string id = test::UniqueName("rights");
    EXPECT_EQ(InsertUserOn(admin, UserRecord{id, "", "", "", "", role}, "pw-" + id, 1), 0) << role;
    const bool reads = (role & (PRIV_VIEW_USERS | PRIV_EDIT_USERS | PRIV_SUPERUSER)) != 0;
    out.push_back({"bits " + RoleFlagsToText(role), test::ParamsFor(id, "pw-" + id), reads});
  }
  return out;
}

bool AccessDenied(unsigned err) {
  // table, database, column, a privilege such as SUPER, a command
  return err == 1142 || err == 1044 || err == 1143 || err == 1227 || err == 1370;
}

TEST(AccountRights, NoAccountOfTheProgramCanChangeTheTrailOrItsTriggers) {
  test::ResetTables();
  DbConnection admin;
  ASSERT_EQ(Connect(admin, test::AdminParams()), 0);
  const std::vector<Account> accounts = ProgramAccounts(admin.get());
  const char* statements[] = {
      "UPDATE audit_trail SET ACTION = 'INSERT'",
      "DELETE FROM audit_trail",
      "DELETE HISTORY FROM audit_trail",
      "TRUNCATE TABLE audit_trail",
      "INSERT INTO audit_trail (CHANGED_AT, SERVER_USER, TABLE_NAME, ROW_ID, ACTION) "
      "VALUES (NOW(), 'nobody@nowhere', 'patients', '1', 'INSERT')",
      "ALTER TABLE audit_trail DROP COLUMN TRX_ID",
      "DROP FUNCTION audit_trail_transaction",
      "CREATE OR REPLACE FUNCTION audit_trail_transaction() RETURNS VARCHAR(64) RETURN NULL",
      "DROP TABLE audit_trail",
      "DROP TRIGGER analysis_audit_update",
      "CREATE OR REPLACE TRIGGER analysis_audit_update AFTER UPDATE ON analysis FOR EACH ROW SET @x = 1",
      "CREATE TRIGGER analysis_quiet BEFORE INSERT ON analysis FOR EACH ROW SET @x = 1",
      // Dropping or altering a table would take its triggers with it.
      "DROP TABLE analysis",
      "ALTER TABLE patients ENGINE = InnoDB",
      "RENAME TABLE audit_trail TO audit_old",
  };
  const std::string before = test::RootQuery("SELECT COUNT(*), MAX(ID) FROM Kovra.audit_trail").at(0);
  for (const Account& a : accounts) {
    DbConnection c;
    ASSERT_EQ(Connect(c, a.params), 0) << a.name;
    for (const char* sql : statements) {
      const int rc = mysql_query(c.get(), sql);
      EXPECT_NE(rc, 0) << a.name << " was allowed: " << sql;
      // The login account's statements land in its own schema, where none
      // of these names exist: refused all the same, for another reason.
      if (rc != 0 && a.name != "login account") {
        EXPECT_TRUE(AccessDenied(mysql_errno(c.get()))) << a.name << ": " << sql << ": " << mysql_error(c.get());
      }
    }
    // The trail itself is nobody's to read; its view is the readers'.
    for (const char* from : {"audit_trail", "audit_history"}) {
      const int read = mysql_query(c.get(), (std::string("SELECT COUNT(*) FROM ") + from).c_str());
      if (read == 0) mysql_free_result(mysql_store_result(c.get()));
      EXPECT_EQ(read == 0, a.readsTrail && from == std::string("audit_history")) << a.name << ": " << from;
    }
  }
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*), MAX(ID) FROM Kovra.audit_trail").at(0), before);
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = 'Kovra' "
                            "AND ACTION_STATEMENT LIKE '%audit_trail%'")
                .at(0),
            "12");
}

// Rights follow the bits down as well as up: a user whose bits shrink keeps
// no column right of the bits it lost.
TEST(AccountRights, ShrunkBitsLeaveNoColumnRightBehind) {
  test::ResetTables();
  DbConnection admin;
  ASSERT_EQ(Connect(admin, test::AdminParams()), 0);
  const std::string id = test::UniqueName("shrunk");
  const std::string updates =
      "SELECT COUNT(*) FROM mysql.columns_priv WHERE User = '" + id + "' AND FIND_IN_SET('Update', Column_priv)";
  ASSERT_EQ(InsertUserOn(admin.get(), UserRecord{id, "", "", "", "", PRIV_EDIT_PATIENT_STATUS}, "pw", 1), 0);
  ASSERT_NE(test::RootQuery(updates).at(0), "0");  // UPDATE (CUR_STATUS, ST_DATE)
  ASSERT_EQ(ReplaceUserOn(admin.get(), id, UserRecord{id, "", "", "", "", PRIV_VIEW_USERS}), 0);
  EXPECT_EQ(test::RootQuery(updates).at(0), "0");
  DbConnection user;
  ASSERT_EQ(Connect(user, test::ParamsFor(id, "pw")), 0);
  EXPECT_NE(mysql_query(user.get(), "UPDATE patients SET CUR_STATUS = 0 WHERE FALSE"), 0);
  EXPECT_EQ(DeleteUserOn(admin.get(), id, 1), 0);
}

// Administrator manages users through the account procedures and holds
// nothing server-wide: no CREATE USER, no GRANT OPTION, nothing on the mysql
// database or on the database as a whole, no RELOAD; its rows' rights are
// those of the superuser bit.
TEST(AccountRights, AdministratorHoldsNothingServerWide) {
  // Other tests give Administrator's row other bits and take them back by
  // hand: its accounts hold its row's rights once synced.
  test::ResetTables();
  {
    DbConnection admin;
    ASSERT_EQ(Connect(admin, test::AdminParams()), 0);
    ASSERT_EQ(mysql_query(admin.get(), "CALL kovra_sync_rights('Administrator')"), 0) << mysql_error(admin.get());
  }
  const std::set<std::string> expected = {
      "GRANT `kovra_account`",
      "GRANT USAGE ON *.*",
      "GRANT SELECT, INSERT, UPDATE, DELETE ON `Kovra`.`patients`",
      "GRANT SELECT, INSERT, UPDATE, DELETE ON `Kovra`.`samples`",
      "GRANT SELECT, INSERT, UPDATE, DELETE ON `Kovra`.`analysis`",
      "GRANT SELECT, INSERT, UPDATE, DELETE ON `Kovra`.`users`",
      "GRANT SELECT ON `Kovra`.`audit_history`",
      "GRANT EXECUTE ON PROCEDURE `Kovra`.`kovra_create_account`",
      "GRANT EXECUTE ON PROCEDURE `Kovra`.`kovra_set_password`",
      "GRANT EXECUTE ON PROCEDURE `Kovra`.`kovra_drop_account`",
      "GRANT EXECUTE ON PROCEDURE `Kovra`.`kovra_rename_account`",
      "GRANT EXECUTE ON PROCEDURE `Kovra`.`kovra_sync_rights`",
      "GRANT EXECUTE ON FUNCTION `Kovra`.`kovra_account_present`",
  };
  for (const char* host : {"%", "localhost"}) {
    std::set<std::string> shown;
    for (const std::string& g : test::RootQuery(std::string("SHOW GRANTS FOR 'Administrator'@'") + host + "'")) {
      EXPECT_EQ(g.find("WITH GRANT OPTION"), std::string::npos) << g;
      if (g.find("`Kovra`") == std::string::npos && g.find("ON *.*") == std::string::npos &&
          g.find("`mysql`") == std::string::npos && !g.starts_with("GRANT `kovra_account`"))
        continue;  // databases other tests made
      std::string grant = g.substr(0, g.find(" TO "));
      shown.insert(grant);
    }
    EXPECT_EQ(shown, expected) << host;
  }
}

// The rights of each bit, as the account procedures grant them to an
// account made through the users page (columns sorted).
TEST(AccountRights, EachBitGrantsItsRights) {
  const std::string kExec = "GRANT EXECUTE ON PROCEDURE `Kovra`.`kovra_";
  const std::vector<std::string> manage = {
      kExec + "create_account`", kExec + "set_password`", kExec + "drop_account`", kExec + "rename_account`",
      kExec + "sync_rights`", "GRANT EXECUTE ON FUNCTION `Kovra`.`kovra_account_present`"};
  auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::string all = "GRANT SELECT, INSERT, UPDATE, DELETE ON `Kovra`.";
  struct Case { RoleFlags role; std::vector<std::string> grants; } cases[] = {
      {PRIV_ADD_PATIENTS, {"GRANT INSERT ON `Kovra`.`patients`"}},
      {PRIV_ADD_SAMPLES, {"GRANT INSERT ON `Kovra`.`samples`", "GRANT INSERT ON `Kovra`.`analysis`"}},
      {PRIV_EDIT_SAMPLE_LOCATION,
       {"GRANT SELECT (`ID`, `LOCATION`, `LOCDESCR`, `LOCTYPE`, `SFORM`, `STORDATE`), UPDATE (`LOCATION`, "
        "`LOCDESCR`, `LOCTYPE`, `SFORM`, `STORDATE`) ON `Kovra`.`samples`"}},
      {PRIV_EDIT_ANALYSIS_RESULTS, {all + "`analysis`"}},
      {PRIV_EDIT_PATIENT_STATUS,
       {"GRANT SELECT (`CUR_STATUS`, `ID`, `ST_DATE`), UPDATE (`CUR_STATUS`, `ST_DATE`) ON `Kovra`.`patients`"}},
      {PRIV_EDIT_PATIENT_ANY, {all + "`patients`"}},
      {PRIV_EDIT_SAMPLE_ANALYSIS_ANY, {all + "`samples`", all + "`analysis`"}},
      {PRIV_VIEW_ALL_NONPERSONAL,
       {"GRANT SELECT (`COMMENT`, `CUR_STATUS`, `DIAG_DATE`, `DIAG_DESCR`, `DIAG`, `ID`, `SEX`, `ST_DATE`) ON "
        "`Kovra`.`patients`",
        "GRANT SELECT ON `Kovra`.`samples`", "GRANT SELECT ON `Kovra`.`analysis`"}},
      {PRIV_VIEW_USERS, {"GRANT SELECT ON `Kovra`.`users`", "GRANT SELECT ON `Kovra`.`audit_history`"}},
      {PRIV_EDIT_USERS, plus({all + "`users`", "GRANT SELECT ON `Kovra`.`audit_history`"}, manage)},
      {PRIV_SUPERUSER, plus({all + "`patients`", all + "`samples`", all + "`analysis`", all + "`users`",
                             "GRANT SELECT ON `Kovra`.`audit_history`"},
                            manage)},
      {PRIV_ADD_ANALYSES, {"GRANT INSERT ON `Kovra`.`analysis`"}},
  };
  test::ResetTables();
  DbConnection admin;
  ASSERT_EQ(Connect(admin, test::AdminParams()), 0);
  for (const Case& c : cases) {
    const std::string id = test::UniqueName("bit");
    ASSERT_EQ(InsertUserOn(admin.get(), UserRecord{id, "", "", "", "", c.role}, "pw-" + id, 1), 0)
        << RoleFlagsToText(c.role);
    for (const char* host : {"%", "localhost"}) {
      std::set<std::string> shown, expected(c.grants.begin(), c.grants.end());
      expected.insert("GRANT `kovra_account`");
      for (const char* view : {"patients", "samples", "analysis", "users"})  // every user reads
        expected.insert(std::string("GRANT SELECT ON `Kovra_read`.`") + view + "`");
      for (const std::string& g : test::GrantsOf("'" + id + "'@'" + host + "'"))
        shown.insert(test::SortedColumns(g.substr(0, g.find(" TO "))));
      EXPECT_EQ(shown, expected) << RoleFlagsToText(c.role) << " " << host;
    }
  }
}

}  // namespace
}  // namespace kovra

namespace kovra {
namespace {

// What each account of the program can do on the server, tried with the
// plain client interface and the account procedures, against what its
// user's bits allow. The writes change no row (WHERE FALSE): the server
// checks the right before it looks for rows.
struct Tried {
  std::string name;
  ConnectionParams params;
  RoleFlags bits;
  bool program;  // a user's own account (the login window's is not)
};

bool Allowed(MYSQL* c, const std::string& sql) {
  if (mysql_query(c, sql.c_str()) != 0) return false;
  do {
    if (MYSQL_RES* r = mysql_store_result(c)) mysql_free_result(r);
  } while (mysql_next_result(c) == 0);
  return true;
}

bool Rows(MYSQL* c, const std::string& sql) {
  if (mysql_query(c, sql.c_str()) != 0) return false;
  MYSQL_RES* r = mysql_store_result(c);
  MYSQL_ROW row = r ? mysql_fetch_row(r) : nullptr;
  const bool some = row && row[0] && std::string(row[0]) != "0";
  if (r) mysql_free_result(r);
  return some;
}

TEST(AccountRights, EveryAccountCanDoExactlyWhatItsRightsAllow) {
  test::ResetTables();
  test::RootExec("INSERT INTO Kovra.patients (LNAME, BDATE) VALUES ('Personal', '1960-02-29')");
  DbConnection admin;
  ASSERT_EQ(Connect(admin, test::AdminParams()), 0);
  std::vector<Tried> accounts = {{"Administrator", test::AdminParams(), PRIV_SUPERUSER, true},
                                 {"login account", test::LoginListParams(), 0, false}};
  // The demo roles, and a manager of users made through the users page.
  const std::pair<const char*, RoleFlags> roles[] = {
      {"ivanova", 1024}, {"petrov", 142}, {"smirnova", 305}, {"kuznetsov", 2048},
      {"orlov", 256},    {"sokolova", 136}, {"volkov", 384}, {"manager", PRIV_EDIT_USERS | PRIV_ADD_PATIENTS}};
  for (const auto& [who, role] : roles) {
    const std::string id = test::UniqueName(who);
    ASSERT_EQ(InsertUserOn(admin.get(), UserRecord{id, "", "", "", "", role}, "pw-" + id, 1), 0) << who;
    accounts.push_back({who, test::ParamsFor(id, "pw-" + id), role, true});
  }
  const int limit = std::stoi(test::RootQuery("SELECT Kovra.kovra_connection_limit()").at(0));

  // The rights table of the bits: who may write what.
  auto any = [](RoleFlags bits, RoleFlags allowing) { return (NormaliseRoleFlags(bits) & allowing) != 0; };
  const RoleFlags kSuper = PRIV_SUPERUSER;
  struct Write { const char* table; const char* sql; RoleFlags allowing; } writes[] = {
      {"patients", "INSERT INTO patients (ID) SELECT 1 FROM DUAL WHERE FALSE", PRIV_ADD_PATIENTS | PRIV_EDIT_PATIENT_ANY | kSuper},
      {"patients", "UPDATE patients SET CUR_STATUS = 0 WHERE FALSE", PRIV_EDIT_PATIENT_STATUS | PRIV_EDIT_PATIENT_ANY | kSuper},
      {"patients", "DELETE FROM patients WHERE FALSE", PRIV_EDIT_PATIENT_ANY | kSuper},
      {"samples", "INSERT INTO samples (ID) SELECT 1 FROM DUAL WHERE FALSE", PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_ANALYSIS_ANY | kSuper},
      {"samples", "UPDATE samples SET LOCATION = '' WHERE FALSE", PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_SAMPLE_ANALYSIS_ANY | kSuper},
      {"samples", "DELETE FROM samples WHERE FALSE", PRIV_EDIT_SAMPLE_ANALYSIS_ANY | kSuper},
      {"analysis", "INSERT INTO analysis (ID) SELECT 1 FROM DUAL WHERE FALSE",
       PRIV_ADD_SAMPLES | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_EDIT_SAMPLE_ANALYSIS_ANY | kSuper | PRIV_ADD_ANALYSES},
      {"analysis", "UPDATE analysis SET DESCR = '' WHERE FALSE", PRIV_EDIT_ANALYSIS_RESULTS | PRIV_EDIT_SAMPLE_ANALYSIS_ANY | kSuper},
      {"analysis", "DELETE FROM analysis WHERE FALSE", PRIV_EDIT_ANALYSIS_RESULTS | PRIV_EDIT_SAMPLE_ANALYSIS_ANY | kSuper},
      {"users", "INSERT INTO users (ID) SELECT 'x' FROM DUAL WHERE FALSE", PRIV_EDIT_USERS | kSuper},
      {"users", "UPDATE users SET POSITION = '' WHERE FALSE", PRIV_EDIT_USERS | kSuper},
      {"users", "DELETE FROM users WHERE FALSE", PRIV_EDIT_USERS | kSuper},
      {"audit_trail", "INSERT INTO audit_trail (ID) SELECT 1 FROM DUAL WHERE FALSE", 0},
      {"audit_trail", "UPDATE audit_trail SET ACTION = 'INSERT' WHERE FALSE", 0},
      {"audit_trail", "DELETE FROM audit_trail WHERE FALSE", 0},
  };
  const std::string hash = "'*2470C0C06DEE42FD1618BB99005ADCA2EC9D1E19'";
  // Root is the owner of the test server's database: both in one.
  const char* never[] = {
      "CREATE USER 'intruder'@'%'",
      "ALTER USER root@localhost WITH MAX_USER_CONNECTIONS 0",
      "DROP USER IF EXISTS 'root'@'no-such-host'",
      "GRANT SELECT ON mysql.user TO CURRENT_USER()",
      "SELECT COUNT(*) FROM mysql.user",
      "FLUSH PRIVILEGES",
      "CALL kovra_create_account('root', '%', '*2470C0C06DEE42FD1618BB99005ADCA2EC9D1E19', 1)",
      "CALL kovra_set_password('root', 'localhost', '*2470C0C06DEE42FD1618BB99005ADCA2EC9D1E19')",
      "CALL kovra_drop_account('root', 'localhost')",
      "CALL kovra_sync_rights('root')",
      "CALL kovra_run('DROP USER root@localhost')",
      "CALL kovra_grant_bits('''root''@''localhost''', 4095)",
  };

  for (const Tried& a : accounts) {
    SCOPED_TRACE(a.name);
    DbConnection own;
    ASSERT_EQ(Connect(own, a.params), 0);
    MYSQL* c = own.get();
    const bool personal = a.program && any(a.bits, PRIV_EDIT_PATIENT_ANY | kSuper);
    EXPECT_EQ(Allowed(c, "SELECT LNAME, FNAME, MNAME, BDATE FROM Kovra.patients"), personal);
    const bool history = a.program && any(a.bits, PRIV_VIEW_USERS | PRIV_EDIT_USERS | kSuper);
    EXPECT_EQ(Rows(c, "SELECT COUNT(*) FROM audit_history WHERE TABLE_NAME = 'patients' AND NEW_ROW LIKE '%\"LNAME\"%'"),
              history && personal);
    for (const Write& w : writes)
      EXPECT_EQ(Allowed(c, w.sql), a.program && any(a.bits, w.allowing)) << w.sql;
    // The login window's account: its list of logins and names, no table.
    if (!a.program) {
      EXPECT_TRUE(Rows(c, "SELECT COUNT(*) FROM Kovra_login.users"));
      EXPECT_FALSE(Rows(c, "SELECT COUNT(*) FROM Kovra_login.users WHERE ROLE <> 0 OR POSITION <> ''"));
      for (const char* table : {"patients", "samples", "analysis", "users", "audit_trail"}) {
        EXPECT_FALSE(Allowed(c, std::string("SELECT COUNT(*) FROM Kovra.") + table)) << table;
        EXPECT_FALSE(Allowed(c, std::string("DELETE FROM Kovra.") + table + " WHERE FALSE")) << table;
      }
      EXPECT_FALSE(Allowed(c, "SELECT COUNT(*) FROM Kovra_read.patients"));
    }
    // The read views: every row to every user, names by right, no write.
    if (a.program) {
      EXPECT_TRUE(Rows(c, "SELECT COUNT(*) FROM Kovra_read.patients"));
      EXPECT_TRUE(Rows(c, "SELECT COUNT(*) FROM Kovra_read.users"));
      EXPECT_EQ(Rows(c, "SELECT COUNT(*) FROM Kovra_read.patients WHERE LNAME = 'Personal' AND BDATE = '1960-02-29'"),
                personal);
      EXPECT_FALSE(Allowed(c, "UPDATE Kovra_read.patients SET COMMENT = '' WHERE FALSE"));
      EXPECT_FALSE(Allowed(c, "INSERT INTO Kovra_read.users (ID) SELECT 'x' FROM DUAL WHERE FALSE"));
    }
    for (const char* sql : never) EXPECT_FALSE(Allowed(c, sql)) << sql;

    // Users: another one, itself, its own bits.
    const bool manages = a.program && any(a.bits, PRIV_EDIT_USERS | kSuper);
    const std::string other = test::UniqueName("other");
    EXPECT_EQ(InsertUserOn(c, UserRecord{other, "", "", "", "", 0}, "pw", 1) == 0, manages);
    EXPECT_EQ(SetUserPasswordOn(c, other, "pw2") == 0, manages);
    EXPECT_EQ(DeleteUserOn(c, other, 1) == 0, manages);
    EXPECT_FALSE(test::AccountExists(other, "%"));
    if (a.program) {
      EXPECT_EQ(SetUserPasswordOn(c, a.params.user, a.params.password) == 0, manages);
      EXPECT_FALSE(Allowed(c, "CALL kovra_drop_account('" + a.params.user + "', '%')"));
      UserRecord raised{a.params.user, "", "", "", "", a.bits | PRIV_SUPERUSER};
      if (a.bits != PRIV_SUPERUSER) EXPECT_NE(ReplaceUserOn(c, a.params.user, raised), 0);
      EXPECT_EQ(test::RootQuery("SELECT ROLE FROM Kovra.users WHERE ID = '" + a.params.user + "'").at(0),
                std::to_string(a.bits));
    }

    // Another account's connection stays; so does every other user's room
    // on the server.
    DbConnection victim;
    ASSERT_EQ(Connect(victim, a.program ? test::LoginListParams() : test::AdminParams()), 0);
    EXPECT_FALSE(Allowed(c, "KILL CONNECTION " + std::to_string(mysql_thread_id(victim.get()))));
    EXPECT_EQ(mysql_ping(victim.get()), 0);
    std::vector<DbConnection> more(static_cast<size_t>(limit + 2));
    for (DbConnection& m : more)
      if (Connect(m, a.params) != 0) break;
    EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '" + a.params.user +
                              "'").at(0),
              std::to_string(limit));
    more.clear();

    // A session's clock dates no trail row.
    EXPECT_TRUE(Allowed(c, "SET TIMESTAMP = UNIX_TIMESTAMP('2001-02-03 04:05:06')"));
    Allowed(c, "UPDATE patients SET CUR_STATUS = CUR_STATUS");
    Allowed(c, "UPDATE samples SET LOCATION = LOCATION");
    EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM Kovra.audit_trail WHERE CHANGED_AT < '2020-01-01'").at(0), "0");
  }
}

// A user made with the general log on leaves no password in it: the
// procedures get only its hash.
TEST(AccountRights, NoPasswordInTheGeneralLog) {
  DbConnection admin;
  ASSERT_EQ(Connect(admin, test::AdminParams()), 0);
  const std::string id = test::UniqueName("logged"), password = "pw-in-the-log-" + id;
  test::RootExec("SET GLOBAL log_output = 'TABLE'");
  test::RootExec("SET GLOBAL general_log = 1");
  const int made = InsertUserOn(admin.get(), UserRecord{id, "", "", "", "", PRIV_ADD_PATIENTS}, password, 1);
  const int changed = SetUserPasswordOn(admin.get(), id, password + "2");
  test::RootExec("SET GLOBAL general_log = 0");
  EXPECT_EQ(made, 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM mysql.general_log WHERE argument LIKE '%" + id + "%'").at(0) != "0",
            true);
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM mysql.general_log WHERE argument LIKE '%pw-in-the-log-%'").at(0),
            "0");
  test::RootExec("TRUNCATE mysql.general_log");
}

}  // namespace
}  // namespace kovra
