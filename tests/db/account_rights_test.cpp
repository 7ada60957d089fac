// Nobody of the program rewrites history: no account it creates
// (Administrator and the service account by scripts/bootstrap, the users
// the users page makes, superusers included) may change, delete or forge
// the audit trail's rows or drop, replace or bypass its triggers; reading
// it is the right of the roles that may.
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
    const int read = mysql_query(c.get(), "SELECT COUNT(*) FROM audit_trail");
    if (read == 0) mysql_free_result(mysql_store_result(c.get()));
    EXPECT_EQ(read == 0, a.readsTrail) << a.name << ": " << mysql_error(c.get());
  }
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*), MAX(ID) FROM Kovra.audit_trail").at(0), before);
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = 'Kovra' "
                            "AND ACTION_STATEMENT LIKE '%audit_trail%'")
                .at(0),
            "12");
}

// Administrator manages users and nothing more: it creates, renames and
// drops accounts and sets their passwords (CREATE USER), passes on the
// rights of the privilege bits (rows of the four tables, with the grant
// option), and reads the trail. No right on the database as a whole, none
// on the mysql database, no RELOAD. (Editing Administrator on the users
// page may add the column rights of more bits: rows' rights still.)
TEST(AccountRights, AdministratorHoldsWhatUserManagementNeeds) {
  const std::set<std::string> required = {
      "GRANT CREATE USER ON *.*",
      "GRANT SELECT, INSERT, UPDATE, DELETE ON `Kovra`.`analysis`",
      "GRANT SELECT, INSERT, UPDATE, DELETE ON `Kovra`.`users`",
      "GRANT SELECT ON `Kovra`.`audit_trail`",
  };
  for (const char* host : {"%", "localhost"}) {
    std::set<std::string> shown;
    for (const std::string& g : test::RootQuery(std::string("SHOW GRANTS FOR 'Administrator'@'") + host + "'")) {
      if (g.find("`Kovra`") == std::string::npos && g.find("ON *.*") == std::string::npos &&
          g.find("`mysql`") == std::string::npos)
        continue;  // databases other tests made
      const std::string grant = g.substr(0, g.find(" TO "));
      shown.insert(grant);
      if (grant.find("ON *.*") != std::string::npos) {
        EXPECT_EQ(grant, "GRANT CREATE USER ON *.*") << host;
        continue;
      }
      EXPECT_TRUE(g.ends_with("WITH GRANT OPTION")) << g;
      EXPECT_EQ(grant.find("`mysql`"), std::string::npos) << g;
      EXPECT_EQ(grant.find("`Kovra`.*"), std::string::npos) << g;  // nothing database-wide
      if (grant.find("audit_trail") != std::string::npos) EXPECT_EQ(grant, "GRANT SELECT ON `Kovra`.`audit_trail`");
      for (const char* never : {"ALTER", "DROP", "TRIGGER", "CREATE", "INDEX", "REFERENCES", "ALL", "HISTORY"})
        EXPECT_EQ(grant.find(never), std::string::npos) << g;
    }
    for (const std::string& r : required) EXPECT_TRUE(shown.count(r)) << host << ": " << r;
    for (const char* table : {"patients", "samples"}) {
      bool rows = false;
      for (const std::string& g : shown)
        rows = rows || (g.starts_with("GRANT SELECT, ") && g.find("INSERT, UPDATE") != std::string::npos &&
                        g.ends_with(std::string("`Kovra`.`") + table + "`"));
      EXPECT_TRUE(rows) << host << ": " << table;
    }
  }
}

// What scripts/role-grants gives an account (for the demo users and
// bootstrap --upgrade) is what the program grants.
TEST(AccountRights, TheScriptsGrantWhatTheProgramGrants) {
  std::vector<RoleFlags> roles = {0, 0xFFF, 0x804};
  for (int bit = 0; bit < kRoleBits; ++bit) roles.push_back(1u << bit);
  for (RoleFlags role : roles) {
    std::string expected, said;
    for (const GrantStatement& g : GrantSql(role, "o\\'neil")) expected += g.sql + "\n";
    ASSERT_EQ(test::RunScript("role-grants", {std::to_string(role), "o\\'neil"}, &said), 0) << said;
    EXPECT_EQ(said, expected) << RoleFlagsToText(role);
  }
}

}  // namespace
}  // namespace kovra
