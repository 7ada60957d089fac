#include <gtest/gtest.h>

#include <filesystem>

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
    const char* reason;
  } cases[] = {
      {"notes_myisam", "(ID INT PRIMARY KEY) ENGINE=MyISAM", "(MyISAM)"},
      {"notes_no_key", "(ID INT, TEXT VARCHAR(10)) ENGINE=InnoDB", "(InnoDB, no primary key)"},
  };
  for (const Case& c : cases) {
    std::string db = test::UniqueName("kovra_check");
    test::RootExec("CREATE DATABASE " + db + " CHARACTER SET cp1251");
    test::RootExec("CREATE TABLE " + db + "." + c.table + " " + c.definition);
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
    test::RootExec("DROP DATABASE " + db);
  }
}

}  // namespace
}  // namespace kovra
