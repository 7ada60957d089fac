// Moving a storage place's contents: 2,000 samples in one transaction on
// the user's own connection, a trail row each, and nothing moved when the
// contents changed, the connection was cut or the user may not.
#include <gtest/gtest.h>

#include <mysql.h>

#include <map>

#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/place_contents.h"
#include "db/users.h"
#include "pages/locations/move_plan.h"
#include "support/statement_steps.h"
#include "support/test_env.h"

namespace kovra {
namespace {

const std::string kFrom = Cp("\\Все\\Морозильник 1\\");
const std::string kTo = Cp("\\Все\\Морозильник 2\\");

TEST(PlaceContentsText, MatchesThePathByteForByte) {
  EXPECT_EQ(PlaceContentsSql("\\A\\'B\\", EscapePlain, false),
            "SELECT LOCDESCR, COUNT(*) FROM samples WHERE BINARY LEFT(LOCDESCR, 6) = '\\\\A\\\\\\'B\\\\' "
            "GROUP BY BINARY LOCDESCR;");
  EXPECT_EQ(PlaceContentsSql("\\A\\", EscapePlain, true),
            "SELECT LOCDESCR FROM samples WHERE BINARY LEFT(LOCDESCR, 3) = '\\\\A\\\\' FOR UPDATE;");
  EXPECT_EQ(MovePathSql({"\\A\\", "\\B\\", 3}, EscapePlain),
            "UPDATE samples SET LOCDESCR = '\\\\B\\\\' WHERE BINARY LOCDESCR = '\\\\A\\\\';");
}

class PlaceMove : public ::testing::Test {
 protected:
  // 2,000 samples at and below Морозильник 1 (a quarter each on the
  // freezer, box 1 and box 2 of shelf 1, and shelf 2), and a few whose
  // paths only look alike.
  void SetUp() override {
    test::ResetTables();
    admin = DbConnection();
    ASSERT_EQ(Connect(admin, test::AdminParams()), 0);
    const std::string places[] = {kFrom, kFrom + Cp("Полка 1\\Коробка 1\\"), kFrom + Cp("Полка 1\\Коробка 2\\"),
                                  kFrom + Cp("Полка 2\\")};
    std::string sql = "INSERT INTO samples (ID, PATID, LOCDESCR) VALUES ";
    for (int id = 1; id <= 2000; ++id)
      sql += (id > 1 ? ", (" : "(") + std::to_string(id) + ", 1, '" + EscapeOn(admin.get())(places[id % 4]) + "')";
    sql += ";";
    ASSERT_EQ(Execute(admin.get(), sql, "fixture"), 0);
    for (const char* other : {"\\Все\\Морозильник 10\\", "\\Все\\морозильник 1\\", "\\Все\\Морозильник 1"}) {
      const std::string insert = "INSERT INTO samples (PATID, LOCDESCR) VALUES (1, '" +
                                 EscapeOn(admin.get())(Cp(other)) + "');";
      ASSERT_EQ(Execute(admin.get(), insert, "fixture"), 0);
    }
    before = Places();
  }
  // Morozilnik 2 has shelf 1 with box 1, nothing more.
  std::set<std::string> Tree() {
    return {Cp("\\Все\\"), kFrom, kFrom + Cp("Полка 1\\"), kFrom + Cp("Полка 1\\Коробка 1\\"),
            kFrom + Cp("Полка 1\\Коробка 2\\"), kFrom + Cp("Полка 2\\"), kTo, kTo + Cp("Полка 1\\"),
            kTo + Cp("Полка 1\\Коробка 1\\")};
  }
  MovePlan Plan(MYSQL* c) {
    std::vector<PlaceCount> stored;
    EXPECT_EQ(SelectPlaceContents(c, kFrom, stored), 0);
    return PlanMove(kFrom, kTo, stored, Tree());
  }
  std::map<std::string, std::string> Places() {
    std::map<std::string, std::string> out;
    for (const std::string& row : test::RootQuery("SELECT ID, HEX(LOCDESCR) FROM Kovra.samples")) {
      const size_t tab = row.find('\t');
      out[row.substr(0, tab)] = row.substr(tab + 1);
    }
    return out;
  }
  static std::string Hex(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) out += std::string{digits[c >> 4], digits[c & 15]};
    return out;
  }
  int TrailRows(const std::string& account) {
    return std::stoi(test::RootQuery("SELECT COUNT(*) FROM Kovra.audit_trail WHERE TABLE_NAME = 'samples' AND "
                                     "ACTION = 'UPDATE' AND SERVER_USER LIKE '" + account + "@%'").at(0));
  }
  // A user of this role, logged in on a connection of its own.
  void LogIn(RoleFlags role) {
    Login().serviceParams = test::ReadEverythingParams();
    account = test::UniqueName("mover");
    UserRecord r{account, "", "", "", "", role};
    ASSERT_EQ(Connect(Login().connection, test::AdminParams()), 0);
    ASSERT_EQ(InsertUser(r, "pw-" + account, 1), 0);
    ASSERT_EQ(Connect(Login().connection, test::ParamsFor(account, "pw-" + account)), 0);
    Login().userParams = test::ParamsFor(account, "pw-" + account);
  }
  void TearDown() override { Login().connection.Close(); }

  DbConnection admin;
  std::string account;
  std::map<std::string, std::string> before;
};

// Every sample goes to its new place: the same box where the target has
// it, else the deepest place of its way the target has; the look-alikes
// stay; one trail row per sample, under the user's account.
TEST_F(PlaceMove, TwoThousandSamplesMoveAsPlannedWithATrailRowEach) {
  LogIn(PRIV_EDIT_SAMPLE_LOCATION);
  const MovePlan plan = Plan(UserConnection());
  ASSERT_EQ(plan.total, 2000u);
  ASSERT_EQ(plan.moves.size(), 4u);
  EXPECT_EQ(plan.notKept.size(), 2u);
  ASSERT_EQ(MovePlaceContents(UserConnection(), kFrom, plan.moves), 0);

  const std::map<std::string, std::string> after = Places();
  const std::string expected[] = {kTo, kTo + Cp("Полка 1\\Коробка 1\\"), kTo + Cp("Полка 1\\"), kTo};
  int moved = 0;
  for (const auto& [id, hex] : after) {
    const uint64_t n = std::stoull(id);
    if (n <= 2000) {
      EXPECT_EQ(hex, Hex(expected[n % 4])) << id;
      ++moved;
    } else {
      EXPECT_EQ(hex, before.at(id)) << id;
    }
  }
  EXPECT_EQ(moved, 2000);
  EXPECT_EQ(TrailRows(account), 2000);
  // Every row of one transaction (the trail keeps earlier tests' rows: this
  // user's alone).
  EXPECT_EQ(test::RootQuery("SELECT COUNT(DISTINCT TRX_ID) FROM Kovra.audit_trail WHERE ACTION = 'UPDATE' AND "
                            "SERVER_USER LIKE '" + account + "@%'").at(0),
            "1");
}

// Nothing moves when the contents changed after the question, when the
// connection is cut halfway, or when the user may not change places.
TEST_F(PlaceMove, ChangedCutOrRefusedMovesNothing) {
  LogIn(PRIV_EDIT_SAMPLE_LOCATION);
  MovePlan plan = Plan(UserConnection());

  // Another client puts one more sample into the box meanwhile.
  std::vector<PathMove> stale = plan.moves;
  stale[0].count -= 1;
  EXPECT_EQ(MovePlaceContents(UserConnection(), kFrom, stale), kContentsChanged);
  EXPECT_EQ(Places(), before);

  {
    // The connection dies after the first path's rows were updated.
    int updates = 0;
    test::StatementSteps steps([&](int, MYSQL* c, std::string_view sql) {
      if (sql.rfind("UPDATE samples", 0) == 0 && ++updates == 2)
        test::RootExec("KILL " + std::to_string(mysql_thread_id(c)));
    });
    EXPECT_NE(MovePlaceContents(UserConnection(), kFrom, plan.moves), 0);
  }
  EXPECT_EQ(Places(), before);
  EXPECT_EQ(TrailRows(account), 0);

  for (RoleFlags role : {PRIV_ADD_SAMPLES, PRIV_EDIT_ANALYSIS_RESULTS, PRIV_VIEW_ALL_NONPERSONAL}) {
    LogIn(role);
    EXPECT_NE(MovePlaceContents(UserConnection(), kFrom, plan.moves), 0) << role;
    EXPECT_EQ(Places(), before) << role;
    EXPECT_EQ(TrailRows(account), 0) << role;
  }
}

}  // namespace
}  // namespace kovra
