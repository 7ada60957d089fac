// Two clients on two nodes change the same rows at once. A cluster takes
// the first commit and refuses the other's (a deadlock's error, on its next
// statement or on its commit): one write wins whole, the other reports its
// failure and leaves nothing, on every node.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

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
  // The writes one after the other from the seeds, on node 1; false when one fails.
  bool Serial(const std::vector<const Write*>& writes, test::TableSnapshot& result) {
    Seed();
    DbConnection own = On(1);
    bool ok = true;
    for (const Write* w : writes) ok = (*w)(own.get()) == 0 && ok;
    result = Agreed();
    return ok;
  }
};

class EveryPairOnTwoNodes : public TwoNodes, public ::testing::WithParamInterface<size_t> {};

TEST_P(EveryPairOnTwoNodes, InterleavedWritesEndAsOneAfterTheOther) {
  const bool every = std::getenv("KOVRA_EVERY_INTERLEAVING") != nullptr;
  const Pair pair = Pairs().at(GetParam());
  test::TableSnapshot before, onlyA, onlyB, aThenB, bThenA;
  Serial({}, before);
  ASSERT_TRUE(Serial({&pair.a}, onlyA)) << pair.name;
  ASSERT_TRUE(Serial({&pair.b}, onlyB)) << pair.name;
  const bool bAfterA = Serial({&pair.a, &pair.b}, aThenB);
  const bool aAfterB = Serial({&pair.b, &pair.a}, bThenA);
  int count[2];
  for (int i : {0, 1}) {
    Seed();
    DbConnection own = On(1);
    test::StatementSteps steps;
    ASSERT_EQ((i == 0 ? pair.a : pair.b)(own.get()), 0);
    count[i] = steps.count();
  }

  int tried = 0, failures = 0;
  for (const auto& schedule : test::Schedules(count[0], count[1], every ? SIZE_MAX : 250)) {
    Seed();
    DbConnection ownA = On(1), ownB = On(2);
    MYSQL* own[2] = {ownA.get(), ownB.get()};
    capture->ClearLog();
    test::Interleaving run;
    const auto out = run.Run(pair.a, pair.b, own, schedule);
    const test::TableSnapshot now = Agreed();
    std::string order;
    for (int c : schedule) order += c ? 'b' : 'a';
    const std::string where = std::string(pair.name) + ", statements in the order " + order + ", results " +
                              std::to_string(out.rc[0]) + " " + std::to_string(out.rc[1]);
    const bool okA = out.rc[0] == 0, okB = out.rc[1] == 0;
    if (okA && okB) {
      EXPECT_TRUE((bAfterA && now == aThenB) || (aAfterB && now == bThenA))
          << where << ": no order of the two gives this, with both succeeding (a false success)\nagainst a, b:\n"
          << test::Difference(aThenB, now) << "against b, a:\n" << test::Difference(bThenA, now);
    } else {
      const test::TableSnapshot& expected = okA ? onlyA : okB ? onlyB : before;
      EXPECT_EQ(now, expected) << where << "\n" << test::Difference(expected, now);
      ++failures;
      EXPECT_FALSE(capture->LogLines().empty()) << where << ": a failure the log does not show";
    }
    ++tried;
    if (HasFailure()) return;
  }
  std::printf("%s: %d interleavings, %d with a loser told\n", pair.name, tried, failures);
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
