/*
 * Runs the bootstrap script against a live test server and judges it by its exit status, its
 * output and what root can then read from the server. One test gives it databases it must refuse,
 * the other an old database it must upgrade. The helpers turn rows, rights and table shapes into
 * ordered text, so that states before and after a run compare with plain equality. The upgrade
 * test depends on its order: seed, snapshot, upgrade, compare, snapshot the rights, upgrade again,
 * and only then write a row. Accounts and grants are server-wide, so names are made unique and the
 * end of the test clears up by hand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/test_env.h"

namespace kovra {
namespace {

// A replicated cluster needs every table InnoDB with a primary key; the
// set-up refuses a database that has one that is not, before it makes any
// account or password file.
TEST(Bootstrap, RefusesTablesAClusterCannotReplicate) {
  struct Case {
    const char* table;
    const char* definition;
    // Text expected right after the table name and a space, so the first case looks for
    // "notes_myisam (MyISAM)" in the output.
    const char* reason;
  } cases[] = {
      {"notes_myisam", "(ID INT PRIMARY KEY) ENGINE=MyISAM", "(MyISAM)"},
      {"notes_no_key", "(ID INT, TEXT VARCHAR(10)) ENGINE=InnoDB", "(InnoDB, no primary key)"},
  };
  // Each case gets its own database with a single bad table, so a refusal can have only that table
  // as its cause.
  for (const Case& c : cases) {
    std::string db = test::UniqueName("kovra_check");
    test::RootExec("CREATE DATABASE " + db + " CHARACTER SET cp1251");
    test::RootExec("CREATE TABLE " + db + "." + c.table + " " + c.definition);
    // Declared inside the loop so that the checks for absent files below concern this case's run
    // alone.
    test::ScratchDir files;
    std::string out;
    EXPECT_NE(test::RunScript("bootstrap",
                              {"--client-cnf", test::Server().dir + "/root.cnf", "--database", db,
                               "--service-cnf", files.file("service.cnf"),
                               "--admin-password-file", files.file("admin-password")},
                              &out),
              0)
        << c.table;
    EXPECT_NE(out.find(std::string(c.table) + " " + c.reason), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(files.file("service.cnf"))) << c.table;
    EXPECT_FALSE(std::filesystem::exists(files.file("admin-password"))) << c.table;
    // The four tables of the schema itself pass: only the offending one is named.
    for (const char* own : {"patients", "samples", "analysis", "users"})
      EXPECT_EQ(out.find(std::string(own) + " ("), std::string::npos) << own << ": " << out;
    // The checks above are EXPECTs, which do not leave the function, so the database is dropped
    // even after one has failed.
    test::RootExec("DROP DATABASE " + db);
  }
}

}  // namespace
}  // namespace kovra

namespace kovra {
namespace {

// The rights of the accounts in one database and the shape of its tables
// and triggers: what an upgrade may change.
std::vector<std::string> RightsAndShape(const std::string& db) {
  std::vector<std::string> out;
  // Every query carries its own ORDER BY: the results are compared as vectors, and a server is
  // free to return unordered rows differently each time. The trigger bodies are included, so a
  // trigger recreated under its old name with other text counts as a change.
  for (const char* q : {"SELECT User, Host, Select_priv, Insert_priv, Update_priv, Delete_priv, Drop_priv, Grant_priv "
                        "FROM mysql.db WHERE Db = '%s' ORDER BY User, Host",
                        "SELECT User, Host, Table_name, Table_priv, Column_priv FROM mysql.tables_priv "
                        "WHERE Db = '%s' ORDER BY User, Host, Table_name",
                        "SELECT User, Host, Table_name, Column_name, Column_priv FROM mysql.columns_priv "
                        "WHERE Db = '%s' ORDER BY User, Host, Table_name, Column_name",
                        "SELECT TRIGGER_NAME, EVENT_OBJECT_TABLE, ACTION_STATEMENT FROM information_schema.TRIGGERS "
                        "WHERE TRIGGER_SCHEMA = '%s' ORDER BY TRIGGER_NAME",
                        "SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS "
                        "WHERE TABLE_SCHEMA = '%s' ORDER BY TABLE_NAME, ORDINAL_POSITION"}) {
    std::string sql = q;
    // Fills in the first %s only, so a query added to the list must name the database exactly
    // once; with no %s at all, find gives npos and replace throws.
    sql.replace(sql.find("%s"), 2, db);
    for (auto& row : test::RootQuery(sql)) out.push_back(row);
  }
  return out;
}

// Reads the tables in a fixed order and each by ID, so two calls give equal vectors exactly when
// no row was added, lost or altered.
std::vector<std::string> Rows(const std::string& db) {
  std::vector<std::string> out;
  for (const char* t : {"patients", "samples", "analysis", "users"})
    for (auto& row : test::RootQuery("SELECT * FROM " + db + "." + t + " ORDER BY ID")) out.push_back(row);
  return out;
}

// Keeps the grants that touch this database, the mysql database or the whole server, and cuts each
// at " TO ", which drops the account name and any password hash. "GRANT USAGE ON *.* TO ..." thus
// becomes "GRANT USAGE ON *.*". The closing backtick in the search keeps out databases whose names
// merely begin with this one's, such as db_read. A set is used because the order of the grants
// does not matter.
std::set<std::string> GrantsIn(const std::string& account, const std::string& db) {
  std::set<std::string> out;
  for (const std::string& g : test::RootQuery("SHOW GRANTS FOR " + account))
    if (g.find("`" + db + "`") != std::string::npos || g.find("`mysql`") != std::string::npos ||
        g.find("ON *.*") != std::string::npos)
      out.insert(g.substr(0, g.find(" TO ")));
  return out;
}

// A database from before the trail, with accounts as older set-ups made
// them: a superuser and a user editor with every right on the database or
// on users (triggers, drops and alterations included), an Administrator
// with UPDATE on mysql and RELOAD. The upgrade adds the trail, keeps every
// row, narrows every account to its bits; a second run changes nothing.
TEST(Bootstrap, UpgradeAddsTheTrailKeepsEveryRowAndNarrowsTheAccounts) {
  const std::string db = test::UniqueName("kovra_old");
  test::ScratchDir files;
  // The USE line ahead of the schema's text sends its unqualified table names into this test's
  // database.
  test::WriteFileBytes(files.file("schema.sql"), "CREATE DATABASE " + db + " CHARACTER SET cp1251;\nUSE " + db +
                                                     ";\n" + test::ReadFileBytes(std::string(KOVRA_TESTS_DIR) +
                                                                                 "/../sql/schema.sql"));
  test::RootExecFile(files.file("schema.sql"));
  // Accounts belong to the whole server, not to one database, so their names must be unique as
  // well.
  const std::string boss = test::UniqueName("boss"), editor = test::UniqueName("editor");
  // Order matters: an account has to exist before it is granted anything. The last number of a
  // users row decides the rights expected below: boss with 1024 must end with the superuser set,
  // editor with 512 with the smaller one. Administrator gets grants but no CREATE USER, since it
  // is an account the test server shares.
  for (const std::string& sql : std::vector<std::string>{
           "INSERT INTO " + db + ".patients (ID, LNAME, DIAG_DESCR) VALUES (1, 'Ivanov', 'x'), (2, 'Petrov', '')",
           "INSERT INTO " + db + ".samples (ID, PATID, DESCR) VALUES (10, 1, 's')",
           "INSERT INTO " + db + ".analysis (ID, SID, RES0, RES199) VALUES (100, 10, 1.5, 1e-300)",
           "INSERT INTO " + db + ".users VALUES ('" + boss + "', 'B', '', '', '', 1024), ('" + editor +
               "', 'E', '', '', '', 512), ('noaccounts', 'N', '', '', '', 1), ('root', 'R', '', '', '', 1), "
               "('Administrator', 'A', '', '', '', 1024)",
           "CREATE USER '" + boss + "'@'%' IDENTIFIED BY 'pw'", "CREATE USER '" + boss + "'@localhost IDENTIFIED BY 'pw'",
           "GRANT ALL ON " + db + ".* TO '" + boss + "'@'%'", "GRANT ALL ON " + db + ".* TO '" + boss + "'@localhost",
           "CREATE USER '" + editor + "'@'%' IDENTIFIED BY 'pw'",  // its local account lost
           "GRANT ALL ON " + db + ".users TO '" + editor + "'@'%'",
           "GRANT ALL PRIVILEGES ON " + db + ".* TO 'Administrator'@'%' WITH GRANT OPTION",
           "GRANT RELOAD ON *.* TO 'Administrator'@'%'", "GRANT UPDATE ON mysql.* TO 'Administrator'@'%'"})
    test::RootExec(sql);
  // Taken before the first upgrade and compared after both runs, so a row lost in either one
  // shows.
  const std::vector<std::string> rows = Rows(db);
  // The users table has a row named root with the low value 1; this snapshot shows later that the
  // real root account was not narrowed because of it.
  const std::vector<std::string> rootGrants = test::RootQuery("SHOW GRANTS FOR root@localhost");
  // Limited to the four old tables, because the upgrade adds audit_trail to the same database and
  // an unrestricted list would differ.
  const std::string columns = "SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, EXTRA "
                              "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + db +
                              "' AND TABLE_NAME IN ('patients', 'samples', 'analysis', 'users') "
                              "ORDER BY TABLE_NAME, ORDINAL_POSITION";
  const std::vector<std::string> shapeOfTheFour = test::RootQuery(columns);

  auto upgrade = [&] {
    std::string said;
    EXPECT_EQ(test::RunScript("bootstrap", {"--upgrade", "--client-cnf", test::Server().dir + "/root.cnf",
                                            "--database", db},
                              &said),
              0)
        << said;
  };
  upgrade();
  EXPECT_EQ(Rows(db), rows);
  EXPECT_EQ(test::RootQuery(columns), shapeOfTheFour);  // other clients see the tables they knew
  // The upgrade's own work must not be recorded as changes to the data.
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM " + db + ".audit_trail").at(0), "0");
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '" + db +
                            "' AND ACTION_STATEMENT LIKE '%audit_trail%'")
                .at(0),
            "12");
  // Users' accounts are marked as the program's and managed through its
  // procedures; the rows of users nobody's account may name root.
  const std::string exec = "GRANT EXECUTE ON PROCEDURE `" + db + "`.`kovra_";
  const std::set<std::string> manage = {
      exec + "create_account`", exec + "set_password`", exec + "drop_account`", exec + "rename_account`",
      exec + "sync_rights`", "GRANT EXECUTE ON FUNCTION `" + db + "`.`kovra_account_present`"};
  // Compared as a whole set, so a right left over from the old GRANT ALL fails the test just as a
  // missing one does.
  std::set<std::string> superuser = {
      "GRANT USAGE ON *.*",
      "GRANT SELECT, INSERT, UPDATE, DELETE ON `" + db + "`.`patients`",
      "GRANT SELECT, INSERT, UPDATE, DELETE ON `" + db + "`.`samples`",
      "GRANT SELECT, INSERT, UPDATE, DELETE ON `" + db + "`.`analysis`",
      "GRANT SELECT, INSERT, UPDATE, DELETE ON `" + db + "`.`users`",
      "GRANT SELECT ON `" + db + "`.`audit_history`",
  };
  superuser.insert(manage.begin(), manage.end());
  std::set<std::string> editorRights = {"GRANT USAGE ON *.*", "GRANT SELECT, INSERT, UPDATE, DELETE ON `" + db + "`.`users`",
                                        "GRANT SELECT ON `" + db + "`.`audit_history`"};
  editorRights.insert(manage.begin(), manage.end());
  EXPECT_EQ(GrantsIn("'" + boss + "'@'%'", db), superuser);
  EXPECT_EQ(GrantsIn("'" + boss + "'@'localhost'", db), superuser);
  EXPECT_EQ(GrantsIn("'" + editor + "'@'%'", db), editorRights);
  EXPECT_EQ(test::RootQuery("SHOW GRANTS FOR root@localhost"), rootGrants);
  // MariaDB gives whoever creates a role a membership with Admin_option 'Y', so only plain
  // memberships, marked 'N', are counted.
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM mysql.roles_mapping WHERE User = 'root' AND Admin_option = 'N'").at(0),
            "0");
  // Administrator is checked for single rights, not for an exact set as the two test accounts are.
  const std::set<std::string> admin = GrantsIn("'Administrator'@'%'", db);
  EXPECT_TRUE(admin.count(exec + "create_account`")) << ::testing::PrintToString(admin);
  for (const std::string& g : admin) {
    EXPECT_EQ(g.find("CREATE USER"), std::string::npos) << g;
    EXPECT_EQ(g.find("GRANT OPTION"), std::string::npos) << g;
    EXPECT_EQ(g.find("ALL PRIVILEGES"), std::string::npos) << g;
    // The seed granted UPDATE on mysql.*, and GrantsIn keeps lines naming `mysql`, so a leftover
    // would be caught here.
    EXPECT_EQ(g.find("`mysql`"), std::string::npos) << g;
    EXPECT_EQ(g.find("RELOAD"), std::string::npos) << g;
  }

  // Again: nothing changes.
  const std::vector<std::string> shape = RightsAndShape(db);
  upgrade();
  EXPECT_EQ(RightsAndShape(db), shape);
  EXPECT_EQ(Rows(db), rows);
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM " + db + ".audit_trail").at(0), "0");

  // From now on the database keeps its trail.
  test::RootExec("UPDATE " + db + ".patients SET LNAME = 'Sidorov' WHERE ID = 2");
  // The trail was empty a moment ago, so the one UPDATE of patient 2 must give exactly one line,
  // its columns joined by tabs.
  EXPECT_EQ(test::RootQuery("SELECT TABLE_NAME, ROW_ID, ACTION FROM " + db + ".audit_trail"),
            std::vector<std::string>{"patients\t2\tUPDATE"});

  // A database without the program's tables is not upgraded.
  const std::string empty = test::UniqueName("kovra_empty");
  test::RootExec("CREATE DATABASE " + empty);
  std::string said;
  EXPECT_NE(test::RunScript("bootstrap", {"--upgrade", "--client-cnf", test::Server().dir + "/root.cnf",
                                          "--database", empty},
                            &said),
            0);
  EXPECT_NE(said.find("nothing to upgrade"), std::string::npos) << said;

  test::RootExec("DROP DATABASE IF EXISTS " + db + "_read");
  test::RootExec("DROP DATABASE IF EXISTS " + db + "_login");
  // IF EXISTS lets the clean-up pass whether or not the _read and _login databases were ever made.
  for (const std::string& d : {db, db + "_read", db + "_login", empty}) {
    test::RootExec("DROP DATABASE IF EXISTS " + d);
    // Grants outlive their database: the shared accounts keep none of them.
    test::RootExec("DELETE FROM mysql.db WHERE Db = '" + d + "'");
    test::RootExec("DELETE FROM mysql.tables_priv WHERE Db = '" + d + "'");
    test::RootExec("DELETE FROM mysql.columns_priv WHERE Db = '" + d + "'");
    test::RootExec("DELETE FROM mysql.procs_priv WHERE Db = '" + d + "'");
  }
  // The server works from grants held in memory and notices direct deletes from the mysql tables
  // only after this.
  test::RootExec("FLUSH PRIVILEGES");
  // This test never creates the editor's localhost account, so IF EXISTS is needed to keep the
  // statement from failing on it.
  for (const std::string& u : {boss, editor}) test::RootExec("DROP USER IF EXISTS '" + u + "'@'%', '" + u + "'@localhost");
}

}  // namespace
}  // namespace kovra
