// Two clients on two nodes change the same rows at once. A cluster takes
// the first commit and refuses the other's (a deadlock's error, on its next
// statement or on its commit): one write wins whole, the other reports its
// failure and leaves nothing, on every node.
#include <gtest/gtest.h>

#include <cctype>

#include "cluster_env.h"
#include "config/cp1251.h"
#include "db/dblog.h"
#include "db/patients.h"
#include "db/samples.h"
#include "support/interleaving.h"
#include "support/statement_steps.h"
#include "support/write_operations.h"

namespace kovra {
namespace {

using test::Write;

SampleRecord Edited(const char* descr) {
  SampleRecord s;
  s.ID = test::kSeedSample;
  s.PATID = test::kSeedPatient;
  s.SDATE = {2016, 6, 6};
  s.DESCR = Cp(descr);
  return s;
}

AnalysisRecord EditedAnalysis(uint64_t id, double first) {
  AnalysisRecord a;
  a.ID = id;
  a.SID = test::kSeedSample;
  a.DESCR = Cp("с другого узла");
  a.RES[0] = first;
  return a;
}

struct Pair {
  const char* name;
  Write a, b;
};

// The pairs of the two-client tests whose writes run on a connection of
// their own (a patient's deletion runs on the logged-in user's connection,
// one per program).
std::vector<Pair> Pairs() {
  Write sample1 = [](MYSQL* c) { SampleRecord s = Edited("узел один"); return ReplaceSampleOn(c, s); };
  Write sample2 = [](MYSQL* c) { SampleRecord s = Edited("узел два"); return ReplaceSampleOn(c, s); };
  Write analysis1 = [](MYSQL* c) { AnalysisRecord a = EditedAnalysis(test::kSeedAnalysis, 1.5); return ReplaceAnalysisOn(c, a); };
  Write analysis2 = [](MYSQL* c) { AnalysisRecord a = EditedAnalysis(test::kSeedAnalysis, 2.5); return ReplaceAnalysisOn(c, a); };
  auto patient = [](const char* lname) {
    return [lname](MYSQL* c) {
      PatientRecord p;
      p.ID = test::kSeedOtherPatient;
      p.LNAME = Cp(lname);
      return ReplacePatientOn(c, p);
    };
  };
  Write deleteSample = [](MYSQL* c) { return DeleteSample(c, test::kSeedSample, 1); };
  return {
      {"sample replaced on two nodes", sample1, sample2},
      {"analysis replaced on two nodes", analysis1, analysis2},
      {"sample deleted on one node, replaced on the other", deleteSample, sample1},
      {"analysis deleted on one node, replaced on the other",
       [](MYSQL* c) { return DeleteAnalysis(c, test::kSeedAnalysis); }, analysis1},
      {"sample deleted on one node, its analysis replaced on the other", deleteSample, analysis1},
      {"patient replaced on two nodes", patient("Первый узел"), patient("Второй узел")},
  };
}

class TwoNodes : public test::ClusterTest {
 protected:
  void Seed() {
    test::ResetClusterTables();
    DbConnection root = test::NodeRoot(1);
    test::SeedRows(root.get());
  }
  // The tables, the same on every node.
  test::TableSnapshot Agreed() {
    test::TableSnapshot first;
    for (int n = 1; n <= test::kNodes; ++n) {
      DbConnection root = test::NodeRoot(n);
      test::TableSnapshot now = test::Snapshot(root.get());
      if (n == 1) first = now;
      else EXPECT_EQ(now, first) << "node " << n << " differs from node 1:\n" << test::Difference(first, now);
    }
    return first;
  }
  DbConnection On(int node) {
    DbConnection c;
    EXPECT_EQ(Connect(c, test::ToNode(node, "Administrator", test::Cluster().adminPassword)), 0) << node;
    return c;
  }
};

class EveryPairOnTwoNodes : public TwoNodes, public ::testing::WithParamInterface<size_t> {};

// Client a on node 1, b on node 2.
TEST_P(EveryPairOnTwoNodes, InterleavedWritesEndAsOneAfterTheOther) {
  const Pair pair = Pairs().at(GetParam());
  test::TwoClients clients{[this] { Seed(); }, [this] { return Agreed(); },
                           [this](int client) { return On(client + 1); }, capture.get()};
  test::ExpectEveryInterleavingAsOneAfterTheOther(pair.name, pair.a, pair.b, clients, 250);
}

INSTANTIATE_TEST_SUITE_P(TwoNodes, EveryPairOnTwoNodes, ::testing::Range<size_t>(0, Pairs().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name;
                           for (char c : std::string(Pairs().at(info.param).name))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// The order a cluster makes certain: node 2 commits a change of the first
// analysis while node 1 deletes the sample with its analyses, after node 1
// deleted that analysis and before it deletes the second. Node 1's
// transaction is rolled back by the cluster, and its next statement is
// refused with a deadlock. The deletion passes a refused analysis over (it
// only logs it), but nothing may run after the rollback: its later
// statements would be committed one by one, and the COMMIT would report the
// half as written. The deletion fails and leaves nothing; node 2's change
// stands, on every node.
TEST_F(TwoNodes, AStatementAfterTheClusterRolledBackNeverCommitsOnItsOwn) {
  Seed();
  DbConnection node1 = On(1), node2 = On(2);
  AnalysisRecord changed = EditedAnalysis(test::kSeedAnalysis, 9.75);
  bool done = false;
  int other = -1;
  {
    test::StatementSteps steps([&](int, MYSQL* c, std::string_view sql) {
      if (done || c != node1.get() || sql.find("DELETE FROM analysis WHERE ID=101") == std::string_view::npos) return;
      done = true;
      other = ReplaceAnalysisOn(node2.get(), changed);
      // Until node 1 has applied it, and so rolled back its own transaction.
      test::NodeQuery(1, "SELECT ID FROM analysis WHERE ID = 100");
    });
    EXPECT_NE(DeleteSample(node1.get(), test::kSeedSample, 1), 0) << "reported as done";
  }
  ASSERT_TRUE(done);
  ASSERT_EQ(other, 0);
  const auto log = capture->LogLines();
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& l) { return l.find("Deadlock") != std::string::npos; }),
            log.end());

  // As node 2's change alone makes it.
  const test::TableSnapshot now = Agreed();
  Seed();
  {
    DbConnection alone = On(2);
    ASSERT_EQ(ReplaceAnalysisOn(alone.get(), changed), 0);
  }
  EXPECT_EQ(now, Agreed()) << test::Difference(Agreed(), now);
  EXPECT_EQ(test::NodeQuery(3, "SELECT COUNT(*) FROM samples WHERE ID = 10").at(0), "1");
}

}  // namespace
}  // namespace kovra
