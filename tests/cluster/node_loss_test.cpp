// The node a logged-in user works on goes away (kill -9): the next save
// fails with its reason in the log and writes nothing; the one after opens
// the user's connection again through the proxy, which hands it to a live
// node, says so once, and goes through without a new login. The node comes
// back (its position recovered, the rest by incremental transfer) holding
// every row.
#include <gtest/gtest.h>

#include <cstdio>

#include "cluster_env.h"
#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "support/write_operations.h"

namespace kovra {
namespace {

class NodeLoss : public test::ClusterTest {
 protected:
  void TearDown() override {
    if (killed) test::RejoinNode(killed);  // the next test needs all three
    ClusterTest::TearDown();
  }
  int killed = 0;
};

int Count(int node, const std::string& table) { return std::stoi(test::NodeQuery(node, "SELECT COUNT(*) FROM " + table).at(0)); }

SampleRecord SampleWithAnalyses(uint64_t patient, const char* descr) {
  SampleRecord s;
  ResetSampleRecord(s);
  s.PATID = patient;
  s.DESCR = Cp(descr);
  s.analyses.resize(2);
  for (auto& a : s.analyses) InitAnalysisRecord(a), a.RES[3] = 0.125;
  return s;
}

TEST_F(NodeLoss, TheFirstSaveAfterANodeLossGoesThroughAnotherNodeWithoutANewLogin) {
  const std::string first = test::NodeName(Login().connection.get());
  ASSERT_EQ(first.rfind("node", 0), 0u) << first;
  const int lost = first.back() - '0';
  const int live = lost == 1 ? 2 : 1;
  PatientRecord p;
  p.LNAME = Cp("До потери узла");
  ASSERT_EQ(InsertPatient(p), 0);

  ASSERT_TRUE(test::KillNode(lost));
  killed = lost;

  // The save finds its node gone before it sends anything, and goes
  // through another one: the same session, said once.
  SampleRecord s = SampleWithAnalyses(p.ID, "после потери");
  EXPECT_EQ(InsertSample(s, UserConnection(), 1), 0);
  EXPECT_EQ(capture->messages, std::vector<std::string>{kConnectionRestoredText});
  const std::string now = test::NodeName(Login().connection.get());
  EXPECT_NE(now, first);
  EXPECT_EQ(Login().userParams.port, test::Cluster().proxyPort);
  s.DESCR = Cp("исправлено");
  EXPECT_EQ(ReplaceSampleOn(UserConnection(), s), 0);
  PatientRecord q;
  q.LNAME = Cp("После");
  EXPECT_EQ(InsertPatient(q), 0);
  EXPECT_EQ(capture->messages.size(), 1u);
  for (int n = 1; n <= test::kNodes; ++n) {
    if (n == lost) continue;
    EXPECT_EQ(Count(n, "patients"), 2) << n;
    EXPECT_EQ(Count(n, "samples"), 1) << n;
    EXPECT_EQ(Count(n, "analysis"), 2) << n;
  }

  // Back, it holds every row as the others do.
  ASSERT_TRUE(test::RejoinNode(lost));
  killed = 0;
  DbConnection reference = test::NodeRoot(live);
  const test::TableSnapshot rows = test::Snapshot(reference.get());
  EXPECT_EQ(rows.patients.size(), 2u);
  EXPECT_EQ(rows.samples.size(), 1u);
  EXPECT_EQ(rows.analysis.size(), 2u);
  for (int n = 1; n <= test::kNodes; ++n) {
    DbConnection root = test::NodeRoot(n);
    EXPECT_EQ(test::Snapshot(root.get()), rows) << "node " << n;
    EXPECT_EQ(test::NodeQuery(n, "SELECT DESCR FROM samples").at(0), Cp("исправлено")) << n;
  }
}

}  // namespace
}  // namespace kovra
