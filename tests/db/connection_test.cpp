#include <gtest/gtest.h>

#include "config/cp1251.h"
#include "db/connection.h"
#include "db/dblog.h"
#include "db/statement.h"
#include "support/test_env.h"

namespace kovra {
namespace {

using test::Capture;

TEST(Connect, FailureAppendsExactlyTwoLines) {
  Capture cap;
  DbConnection c;
  ConnectionParams p = test::ServiceParams();
  p.port = 1;  // nobody listens there
  EXPECT_EQ(Connect(c, p), -1);
  EXPECT_FALSE(c.IsOpen());
  auto lines = cap.LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Failed to connect to the database");
  EXPECT_NE(lines[1].find("Can't connect"), std::string::npos) << lines[1];
  // A wrong password: the same two lines, and never the password itself.
  cap.ClearLog();
  p = test::ServiceParams();
  p.password = "wrong-secret-42";
  EXPECT_EQ(Connect(c, p), -1);
  lines = cap.LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].find("wrong-secret-42"), std::string::npos);
}

TEST(Connect, OverlongParametersAreRefusedNotCut) {
  Capture cap;
  DbConnection c;
  ConnectionParams p = test::ServiceParams();
  p.password = std::string(256, 'x');
  EXPECT_EQ(Connect(c, p), -1);
  EXPECT_EQ(cap.LogLines().size(), 2u);
}

TEST(Connect, SessionIsCp1251StrictAndDotMatchesLineEnds) {
  Capture cap;
  DbConnection c;
  ASSERT_EQ(Connect(c, test::ServiceParams()), 0);
  Result r;
  ASSERT_EQ(Select(c.get(),
                   "SELECT @@character_set_client, @@sql_mode, 'a\\nb' REGEXP '^a.b$', "
                   "CAST('0000-00-00' AS DATE);",
                   "x", 4, r),
            0);
  MYSQL_ROW row = r.Fetch();
  EXPECT_STREQ(row[0], "cp1251");
  EXPECT_NE(std::string(row[1]).find("STRICT_TRANS_TABLES"), std::string::npos);
  EXPECT_EQ(std::string(row[1]).find("NO_ZERO_DATE"), std::string::npos);
  EXPECT_STREQ(row[2], "1");
  EXPECT_STREQ(row[3], "0000-00-00");
}

TEST(DbLog, MissingFolderLosesTheLineSilently) {
  DbLog::SetPath("/nonexistent/kovra");
  LogLine("lost");  // no crash, no file
  SUCCEED();
}

TEST(Executor, RefusalAndFieldChecksLogTheirLines) {
  Capture cap;
  DbConnection c;
  ASSERT_EQ(Connect(c, test::ServiceParams()), 0);
  Result r;
  EXPECT_NE(Select(c.get(), "SELECT * FROM nosuchtable;", "Failed to select users", 6, r), 0);
  EXPECT_EQ(Select(c.get(), "SELECT 1, 2;", "Failed to select users", 6, r), -1);
  auto lines = cap.LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Failed to select users");
  EXPECT_NE(lines[1].find("nosuchtable"), std::string::npos);
  EXPECT_EQ(lines[2], "Incorrect number of fields");
}

}  // namespace
}  // namespace kovra
