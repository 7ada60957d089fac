#include <gtest/gtest.h>

#include <set>

#include "db/connection.h"
#include "support/test_env.h"

namespace kovra {
namespace {

// The service account's password stays on the workstations, so it may read
// no more than the login window shows: SELECT on the view of logins and
// names, nothing more: no table, no global or database-wide right, no
// column right, no role.
std::set<std::string> Shown(const std::vector<std::string>& grants) {
  std::set<std::string> out;
  for (const std::string& g : grants) out.insert(g.substr(0, g.find(" TO ")));  // the password hash goes
  return out;
}

// The one password that stays on the workstations reads the login window's
// list of logins and names, and nothing else.
TEST(ServiceAccount, ReadsTheListOfLoginsOnly) {
  const std::set<std::string> expected = {
      "GRANT USAGE ON *.*",
      "GRANT SELECT ON `Kovra_login`.`users`",
  };
  const std::string user = test::Server().serviceUser;
  for (const char* host : {"%", "localhost"}) {
    const std::string account = "'" + user + "'@'" + host + "'";
    EXPECT_EQ(Shown(test::RootQuery("SHOW GRANTS FOR " + account)), expected) << account;
  }
  // As the server sees the account when the program connects with it.
  DbConnection service;
  ASSERT_EQ(Connect(service, test::LoginListParams()), 0);
  ASSERT_EQ(mysql_query(service.get(), "SHOW GRANTS"), 0);
  std::vector<std::string> own;
  if (MYSQL_RES* r = mysql_store_result(service.get())) {
    while (MYSQL_ROW row = mysql_fetch_row(r)) own.emplace_back(row[0]);
    mysql_free_result(r);
  }
  EXPECT_EQ(Shown(own), expected);
  // Nothing that SHOW GRANTS might leave out.
  const std::string who = "User='" + user + "'";
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM mysql.db WHERE " + who).at(0), "0");
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM mysql.columns_priv WHERE " + who).at(0), "0");
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM mysql.procs_priv WHERE " + who).at(0), "0");
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM mysql.roles_mapping WHERE " + who).at(0), "0");
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM mysql.proxies_priv WHERE " + who).at(0), "0");
  EXPECT_EQ(test::RootQuery("SELECT DISTINCT JSON_VALUE(Priv, '$.access') FROM mysql.global_priv WHERE " + who),
            std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace kovra
