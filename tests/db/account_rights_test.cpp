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

// Administrator, the service account and a user of each privilege bit, of
// every bit, and a superuser, made as the users page makes them.
std::vector<Account> ProgramAccounts(MYSQL* admin) {
  std::vector<Account> out = {{"Administrator", test::AdminParams(), true},
                              {"service account", test::ServiceParams(), false}};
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
      if (rc != 0) {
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

// Administrator manages users through the account procedures and holds
// nothing server-wide: no CREATE USER, no GRANT OPTION, nothing on the mysql
// database or on the database as a whole, no RELOAD; its rows' rights are
// those of the superuser bit.
TEST(AccountRights, AdministratorHoldsNothingServerWide) {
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
          g.find("`mysql`") == std::string::npos && g.find("kovra_account") == std::string::npos)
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
      for (const std::string& g : test::GrantsOf("'" + id + "'@'" + host + "'"))
        shown.insert(test::SortedColumns(g.substr(0, g.find(" TO "))));
      EXPECT_EQ(shown, expected) << RoleFlagsToText(c.role) << " " << host;
    }
  }
}

}  // namespace
}  // namespace kovra
