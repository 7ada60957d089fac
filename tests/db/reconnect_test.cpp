#include <gtest/gtest.h>

#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "own_server.h"
#include "support/test_env.h"
#include "support/write_operations.h"

namespace kovra {
namespace {

int Count(MYSQL* root, const char* table) {
  const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
  if (mysql_query(root, sql.c_str()) != 0) return -1;
  MYSQL_RES* r = mysql_store_result(root);
  MYSQL_ROW row = r ? mysql_fetch_row(r) : nullptr;
  const int n = row && row[0] ? std::atoi(row[0]) : -1;
  if (r) mysql_free_result(r);
  return n;
}

// A server of the test's own, empty, with a user logged in to it.
class Reconnect : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    test::EmptyDataTables(server.root());
    Login().connection.Close();
    Login().userParams = server.Admin();
    Login().serviceParams = server.Service();
    ASSERT_EQ(Connect(Login().connection, Login().userParams), 0);
  }
  void TearDown() override { Login().connection.Close(); }

  test::OwnServer server;
  test::Capture capture;
};

// The server killed and started again while a user is logged in: the first
// write finds the connection gone before it sends anything, opens it again
// with the session's own parameters, says so once, and goes through.
// Nothing is written twice, and no new login is needed.
TEST_F(Reconnect, AfterAServerRestartTheFirstSaveSucceedsWithoutANewLogin) {
  PatientRecord p;
  p.LNAME = "Restarted";
  ASSERT_EQ(InsertPatient(p), 0);

  server.KillHard();
  ASSERT_TRUE(server.Restart());

  AnalysisRecord a;
  InitAnalysisRecord(a);
  a.SID = 7;
  EXPECT_EQ(InsertAnalysis(UserConnection(), a), 0);
  EXPECT_EQ(capture.messages, std::vector<std::string>{kConnectionRestoredText});
  EXPECT_EQ(Count(server.root(), "analysis"), 1);
  PatientRecord again;
  again.LNAME = "After";
  EXPECT_EQ(InsertPatient(again), 0);
  EXPECT_EQ(capture.messages.size(), 1u);
  EXPECT_EQ(Count(server.root(), "patients"), 2);
}

// While the server stays away, every action fails and nothing is said of a
// restored connection; once it answers, the next one goes through.
TEST_F(Reconnect, WhileTheServerIsAwayEveryActionFails) {
  server.KillHard();
  PatientRecord p;
  p.LNAME = "Away";
  EXPECT_NE(InsertPatient(p), 0);
  EXPECT_NE(InsertPatient(p), 0);  // the reopening fails too
  EXPECT_TRUE(capture.messages.empty());
  ASSERT_TRUE(server.Restart());
  EXPECT_EQ(InsertPatient(p), 0);
  EXPECT_EQ(capture.messages, std::vector<std::string>{kConnectionRestoredText});
  EXPECT_EQ(Count(server.root(), "patients"), 1);
}

}  // namespace
}  // namespace kovra
