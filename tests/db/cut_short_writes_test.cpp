#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>


#include "db/login_context.h"
#include "db/statement.h"
#include "own_server.h"
#include "support/statement_steps.h"
#include "support/test_env.h"
#include "support/write_operations.h"

namespace kovra {
namespace {

using test::OwnServer;
using test::Snapshot;
using test::TableSnapshot;

// Every multi-statement write, cut short at each of its steps: the server
// killed with -9, or the write's connection killed by another client, just
// before the step's statement goes out or while it runs. Afterwards every
// row is as it was before the write or as the write makes it, nothing
// missing, nothing doubled; a write that reported success is there whole.
//
// KOVRA_FAULT_ROUNDS (default 1; 3 for connection kills) repeats every cut;
// docs/reliability.md gives the figures of a longer run.
class CutShortWrites : public ::testing::Test {
 protected:
  enum class Cut { kServer, kConnection };
  enum class When { kBeforeStep, kDuringStep };

  static int Rounds(int fallback) {
    const char* r = std::getenv("KOVRA_FAULT_ROUNDS");
    return r && *r ? std::max(1, std::atoi(r)) : fallback;
  }

  // Fresh seed rows and a fresh logged-in connection to the own server.
  void Reset(const test::WriteOperation& op) {
    MYSQL* root = server.root();
    ASSERT_NE(root, nullptr);
    test::EmptyDataTables(root);
    op.seed(root);
    Login().connection.Close();
    Login().userParams = server.Admin();
    ASSERT_EQ(Connect(Login().connection, server.Admin()), 0);
    Login().serviceParams = server.Service();
  }

  // A write whose COMMIT answer was lost is read back on the connection
  // opened again: what the program finds must be what the server holds.
  void ExpectToldTruly(const test::WriteOperation& op, const TableSnapshot& now, const TableSnapshot& after,
                       const std::string& where) {
    const Landed landed = op.landed(UserConnection(Restored::Quiet));
    EXPECT_NE(landed, Landed::Unknown) << where;
    EXPECT_EQ(landed == Landed::Yes, now == after) << where << ": told " << (landed == Landed::Yes ? "saved" : "not saved");
  }

  // One write cut at one step; the failures it finds, with what was cut.
  void CutAt(const test::WriteOperation& op, Cut cut, When when, int step, const TableSnapshot& before,
             const TableSnapshot& after, std::mt19937& random) {
    Reset(op);
    std::string statement;
    std::thread killer;
    int rc;
    {
      test::StatementSteps steps([&](int s, MYSQL* c, std::string_view sql) {
        if (s != step) return;
        statement = test::StepName(sql);
        auto act = [this, cut, id = mysql_thread_id(c)] {
          if (cut == Cut::kServer) server.KillHard();
          else server.KillConnection(id);
        };
        if (when == When::kBeforeStep) {
          act();
        } else {
          auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random));
          killer = std::thread([act, delay] {
            std::this_thread::sleep_for(delay);
            act();
          });
        }
      });
      capture.ClearLog();
      rc = op.run();
    }
    if (killer.joinable()) killer.join();
    const std::string where = op.name + ", " + (cut == Cut::kServer ? "server killed " : "connection killed ") +
                              (when == When::kBeforeStep ? "before" : "during") + " step " + std::to_string(step) +
                              " (" + statement + ")";
    if (cut == Cut::kServer) {
      ASSERT_TRUE(server.Restart()) << where;
    }
    TableSnapshot now = Snapshot(server.root());
    EXPECT_TRUE(now == before || now == after)
        << where << ": neither before nor after\nagainst before:\n" << test::Difference(before, now)
        << "against after:\n" << test::Difference(after, now);
    if (rc == 0) {
      EXPECT_EQ(now, after) << where << ": reported success\n" << test::Difference(after, now);
    }
    if (rc == kCommitUnknown) ExpectToldTruly(op, now, after, where);
    if (when == When::kBeforeStep) {
      // Every one of these writes is one transaction whose last step is its
      // commit: cut before any step, nothing of it stays, and it says so.
      EXPECT_NE(rc, 0) << where;
      EXPECT_EQ(now, before) << where << "\n" << test::Difference(before, now);
      auto lines = capture.LogLines();
      ASSERT_FALSE(lines.empty()) << where << ": the failure is not in the log";
      const std::string& last = lines.back();
      EXPECT_TRUE(last.find("erver") != std::string::npos || last.find("onnection") != std::string::npos ||
                  last.find("connect") != std::string::npos || last.find("TLS/SSL") != std::string::npos)
          << where << ": " << last;
    }
    ++cuts[op.name];
  }

  void CutEveryStep(Cut cut, int rounds) {
    ASSERT_TRUE(server.ok());
    std::mt19937 random(20240611);
    for (const test::WriteOperation& op : test::MultiStatementWrites()) {
      Reset(op);
      TableSnapshot before = Snapshot(server.root());
      int count;
      {
        test::StatementSteps steps;
        ASSERT_EQ(op.run(), 0) << op.name;
        count = steps.count();
      }
      TableSnapshot after = Snapshot(server.root());
      ASSERT_NE(before, after) << op.name;
      ASSERT_GT(count, 1) << op.name;
      for (int round = 0; round < rounds; ++round)
        for (int step = 0; step < count; ++step)
          for (When when : {When::kBeforeStep, When::kDuringStep}) {
            CutAt(op, cut, when, step, before, after, random);
            if (HasFatalFailure()) return;
          }
    }
    for (const auto& [name, n] : cuts) std::printf("%-36s %5d cuts, every row before or after\n", name.c_str(), n);
  }

  void TearDown() override {
    Login().connection.Close();
    Login().serviceParams = {};
  }

  OwnServer server;
  test::Capture capture;
  std::map<std::string, int> cuts;
};

TEST_F(CutShortWrites, ServerKilledAtEveryStep) { CutEveryStep(Cut::kServer, Rounds(1)); }

TEST_F(CutShortWrites, ConnectionKilledAtEveryStep) { CutEveryStep(Cut::kConnection, Rounds(3)); }

// Every write's COMMIT carried out by the server and its answer lost on the
// way back (the connection cut once the rows are there), and every write's
// connection gone just before its COMMIT: the program cannot know from the
// answer, reads the rows back and tells saved or not saved as the server
// holds them.
TEST_F(CutShortWrites, ALostCommitAnswerIsReadBackAndToldTruly) {
  ASSERT_TRUE(server.ok());
  for (const test::WriteOperation& op : test::MultiStatementWrites()) {
    Reset(op);
    const TableSnapshot before = Snapshot(server.root());
    ASSERT_EQ(op.run(), 0) << op.name;
    const TableSnapshot after = Snapshot(server.root());
    for (bool committed : {true, false}) {
      const std::string where = op.name + (committed ? ": answer lost after the commit" : ": gone before the commit");
      Reset(op);
      int rc;
      {
        test::StatementSteps cut([&](int, MYSQL* c, std::string_view sql) {
          if (!committed && sql == "COMMIT") server.KillConnection(mysql_thread_id(c));
        });
        SetAnswerHook([&](MYSQL* c, std::string_view sql) {
          if (!committed || sql != "COMMIT") return;
          for (int i = 0; i < 500 && Snapshot(server.root()) != after; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          test::CutOnClientSide(c);
        });
        rc = op.run();
        SetAnswerHook(nullptr);
      }
      EXPECT_EQ(rc, kCommitUnknown) << where;
      const TableSnapshot now = Snapshot(server.root());
      EXPECT_EQ(now, committed ? after : before) << where;
      ExpectToldTruly(op, now, after, where);
    }
  }
}

}  // namespace
}  // namespace kovra
