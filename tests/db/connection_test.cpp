#include <gtest/gtest.h>

#include "config/cp1251.h"
#include "db/connection.h"
#include "db/dblog.h"
#include "db/patients.h"
#include "db/statement.h"
#include "support/test_env.h"

namespace kovra {
namespace {

using test::Capture;

TEST(Connect, FailureAppendsExactlyTwoLines) {
  Capture cap;
  DbConnection c;
  ConnectionParams p = test::ReadEverythingParams();
  p.port = 1;  // nobody listens there
  EXPECT_EQ(Connect(c, p), -1);
  EXPECT_FALSE(c.IsOpen());
  auto lines = cap.LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Failed to connect to the database");
  EXPECT_NE(lines[1].find("Can't connect"), std::string::npos) << lines[1];
  // A wrong password: the same two lines, and never the password itself.
  cap.ClearLog();
  p = test::ReadEverythingParams();
  p.password = "wrong-secret-42";
  EXPECT_EQ(Connect(c, p), -1);
  lines = cap.LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].find("wrong-secret-42"), std::string::npos);
}

TEST(Connect, OverlongParametersAreRefusedNotCut) {
  Capture cap;
  DbConnection c;
  ConnectionParams p = test::ReadEverythingParams();
  p.password = std::string(256, 'x');
  EXPECT_EQ(Connect(c, p), -1);
  EXPECT_EQ(cap.LogLines().size(), 2u);
}

TEST(Connect, SessionIsCp1251StrictAndDotMatchesLineEnds) {
  Capture cap;
  DbConnection c;
  ASSERT_EQ(Connect(c, test::ReadEverythingParams()), 0);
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

// A setting the server refuses (one only another server knows, say) is
// logged and skipped; the connection stays usable.
TEST(Connect, ARefusedSessionSettingNeverFailsTheConnection) {
  Capture cap;
  DbConnection c;
  ASSERT_EQ(Connect(c, test::ReadEverythingParams()), 0);
  EXPECT_EQ(FlavourOf(c.get()), ServerFlavour::MariaDB);
  EXPECT_TRUE(cap.LogLines().empty());
  const std::vector<std::string> setup = {"SET SESSION no_such_variable_here=1",
                                          "SET SESSION sql_mode='STRICT_TRANS_TABLES'"};
  EXPECT_EQ(ApplySessionSetup(c.get(), setup), 1);
  auto lines = cap.LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Session setting refused: SET SESSION no_such_variable_here=1");
  EXPECT_NE(lines[1].find("no_such_variable_here"), std::string::npos) << lines[1];
  Result r;
  ASSERT_EQ(Select(c.get(), "SELECT @@sql_mode;", "x", 1, r), 0);
  EXPECT_STREQ(r.Fetch()[0], "STRICT_TRANS_TABLES");  // the next setting still ran
}

TEST(DbLog, MissingFolderLosesTheLineSilently) {
  DbLog::SetPath("/nonexistent/kovra");
  LogLine("lost");  // no crash, no file
  SUCCEED();
}

TEST(Executor, RefusalAndFieldChecksLogTheirLines) {
  Capture cap;
  DbConnection c;
  ASSERT_EQ(Connect(c, test::ReadEverythingParams()), 0);
  Result r;
  EXPECT_NE(Select(c.get(), "SELECT * FROM nosuchtable;", "Failed to select users", 6, r), 0);
  EXPECT_EQ(Select(c.get(), "SELECT 1, 2;", "Failed to select users", 6, r), -1);
  auto lines = cap.LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Failed to select users");
  EXPECT_NE(lines[1].find("nosuchtable"), std::string::npos);
  EXPECT_EQ(lines[2], "Incorrect number of fields");
}

// A statement on a connection that was never opened, or was closed after a
// failure, fails with its lines instead of bringing the program down.
TEST(Executor, NoConnectionIsAFailureNotACrash) {
  Capture cap;
  Result r;
  EXPECT_EQ(Execute(nullptr, "SELECT 1;", "Failed to select users"), -1);
  EXPECT_EQ(Select(nullptr, "SELECT 1;", "Failed to select users", 1, r), -1);
  PatientFilter f;
  InitPatientFilter(f);
  std::vector<PatientRecord> found;
  int count = 0;
  EXPECT_NE(SelectPatients(f, nullptr, found, count), 0);
  EXPECT_TRUE(found.empty());
  const auto lines = cap.LogLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Failed to select users");
  EXPECT_EQ(lines[1], "Not connected to the database");
}

// An exception out of a transaction's body rolls it back: the connection is
// never left inside an open transaction whose rows a later commit would keep.
class Transactions : public test::DbTest {};

TEST_F(Transactions, AnExceptionRollsBack) {
  auto rows = [] { return test::RootQuery("SELECT COUNT(*) FROM Kovra.patients")[0]; };
  EXPECT_THROW(InTransaction(admin(),
                             [&]() -> int {
                               Execute(admin(), "INSERT INTO patients (LNAME) VALUES ('x');", "");
                               throw std::bad_alloc();
                             }),
               std::bad_alloc);
  Result r;
  ASSERT_EQ(Select(admin(), "SELECT @@in_transaction;", "x", 1, r), 0);
  EXPECT_STREQ(r.Fetch()[0], "0");
  EXPECT_EQ(rows(), "0");
  // A later transaction on the same connection commits only its own row.
  EXPECT_EQ(InTransaction(admin(), [&] { return Execute(admin(), "INSERT INTO patients (LNAME) VALUES ('y');", ""); }), 0);
  EXPECT_EQ(rows(), "1");
}

}  // namespace
}  // namespace kovra
