#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "support/interleaving.h"
#include "support/statement_steps.h"
#include "support/test_env.h"
#include "support/write_operations.h"

namespace kovra {
namespace {

// Two clients change the same rows at once: each runs one of the program's
// writes on a connection of its own, and their statements go to the server in
// a generated order (every order for the shorter pairs, a fixed random share
// of the longer ones). A statement that waits for the other's lock lets the
// other go on. In the end the tables hold what the successful writes make
// when run one after the other, in an order in which each of them succeeds;
// a write that reported success made its change, and one that could not (its
// row was deleted first, or it lost a deadlock) reported a failure and left
// nothing.

using test::Write;

struct Pair {
  const char* name;
  Write a, b;
  const char* row;      // the row both change: one of it in the end...
  bool aDeletes = false;  // ...or none when a deleted it
};

SampleRecord EditedSample(const char* descr) {
  SampleRecord s;
  s.ID = test::kSeedSample;
  s.PATID = test::kSeedPatient;
  s.SDATE = {2015, 5, 5};
  s.RDATE = {2015, 5, 6};
  s.DESCR = Cp(descr);
  s.LOCDESCR = Cp("\\Все\\Шкаф\\");
  return s;
}

AnalysisRecord EditedAnalysis(double first) {
  AnalysisRecord a;
  a.ID = test::kSeedAnalysis;
  a.SID = test::kSeedSample;
  a.DESCR = Cp("исправлено");
  a.RES[0] = first;
  return a;
}

// The seed's second patient, edited.
PatientRecord EditedPatient(const char* lname) {
  PatientRecord p;
  p.ID = test::kSeedOtherPatient;
  p.LNAME = Cp(lname);
  p.BDATE = {1960, 1, 2};
  return p;
}

std::vector<Pair> Pairs() {
  Write replaceSample1 = [](MYSQL*) { SampleRecord s = EditedSample("первый"); return ReplaceSample(s); };
  Write replaceSample2 = [](MYSQL*) { SampleRecord s = EditedSample("второй"); return ReplaceSample(s); };
  Write replaceAnalysis1 = [](MYSQL*) { AnalysisRecord a = EditedAnalysis(1.5); return ReplaceAnalysis(a); };
  Write replaceAnalysis2 = [](MYSQL*) { AnalysisRecord a = EditedAnalysis(2.5); return ReplaceAnalysis(a); };
  Write replacePatient1 = [](MYSQL* own) { return ReplacePatientOn(own, EditedPatient("Первова")); };
  Write replacePatient2 = [](MYSQL* own) { return ReplacePatientOn(own, EditedPatient("Вторая")); };
  const char* sample = "samples WHERE ID = 10";
  const char* analysis = "analysis WHERE ID = 100";
  const char* patient = "patients WHERE ID = 2";
  return {
      {"sample replaced twice", replaceSample1, replaceSample2, sample},
      {"analysis replaced twice", replaceAnalysis1, replaceAnalysis2, analysis},
      {"sample deleted and replaced", [](MYSQL* own) { return DeleteSample(own, test::kSeedSample, 1); },
       replaceSample1, sample, true},
      {"patient deleted, its sample replaced", [](MYSQL*) { return DeletePatient(test::kSeedPatient, 1); },
       replaceSample1, sample, true},
      {"analysis deleted and replaced", [](MYSQL* own) { return DeleteAnalysis(own, test::kSeedAnalysis); },
       replaceAnalysis1, analysis, true},
      {"sample deleted, its analysis replaced", [](MYSQL* own) { return DeleteSample(own, test::kSeedSample, 1); },
       replaceAnalysis1, analysis, true},
      {"patient replaced twice", replacePatient1, replacePatient2, patient},
      {"patient deleted and replaced", [](MYSQL*) { return DeletePatient(test::kSeedOtherPatient, 1); },
       replacePatient1, patient, true},
  };
}

class ConcurrentClients : public test::DbTest {
 protected:
  void Seed() {
    test::ResetTables();
    DbConnection root = test::RootConnection();
    test::SeedRows(root.get());
  }
  test::TableSnapshot Now() {
    DbConnection root = test::RootConnection();
    return test::Snapshot(root.get());
  }
  // The tables after the given writes one after the other from the seeds;
  // false when one of them fails.
  bool Serial(const std::vector<const Write*>& writes, test::TableSnapshot& result) {
    Seed();
    DbConnection own;
    EXPECT_EQ(Connect(own, test::AdminParams()), 0);
    bool ok = true;
    for (const Write* w : writes) ok = (*w)(own.get()) == 0 && ok;
    result = Now();
    return ok;
  }
};

class EveryPair : public ConcurrentClients, public ::testing::WithParamInterface<size_t> {};

TEST_P(EveryPair, InterleavedWritesEndAsOneAfterTheOther) {
  const bool every = std::getenv("KOVRA_EVERY_INTERLEAVING") != nullptr;
  const Pair pair = Pairs().at(GetParam());
  // What one after the other gives, and the statements each sends alone.
  test::TableSnapshot before, onlyA, onlyB, aThenB, bThenA;
  Serial({}, before);
  ASSERT_TRUE(Serial({&pair.a}, onlyA)) << pair.name;
  ASSERT_TRUE(Serial({&pair.b}, onlyB)) << pair.name;
  const bool bAfterA = Serial({&pair.a, &pair.b}, aThenB);
  const bool aAfterB = Serial({&pair.b, &pair.a}, bThenA);
  int count[2];
  for (int i : {0, 1}) {
    Seed();
    DbConnection own;
    ASSERT_EQ(Connect(own, test::AdminParams()), 0);
    test::StatementSteps steps;
    ASSERT_EQ((i == 0 ? pair.a : pair.b)(own.get()), 0);
    count[i] = steps.count();
  }

  int tried = 0, failures = 0;
  for (const auto& schedule : test::Schedules(count[0], count[1], every ? SIZE_MAX : 250)) {
    Seed();
    DbConnection ownA, ownB;
    ASSERT_EQ(Connect(ownA, test::AdminParams()), 0);
    ASSERT_EQ(Connect(ownB, test::AdminParams()), 0);
    MYSQL* own[2] = {ownA.get(), ownB.get()};
    capture->ClearLog();
    test::Interleaving run;
    const auto out = run.Run(pair.a, pair.b, own, schedule);
    const test::TableSnapshot now = Now();
    std::string order;
    for (int c : schedule) order += c ? 'b' : 'a';
    const std::string where = std::string(pair.name) + ", statements in the order " + order + ", results " +
                              std::to_string(out.rc[0]) + " " + std::to_string(out.rc[1]);
    const bool okA = out.rc[0] == 0, okB = out.rc[1] == 0;
    if (okA && okB) {
      // Both succeeded: the tables are those of one order in which both can
      // succeed (the one that finished first usually committed first, but a
      // write let go by the other's commit may return before it).
      const bool asAThenB = bAfterA && now == aThenB, asBThenA = aAfterB && now == bThenA;
      EXPECT_TRUE(asAThenB || asBThenA)
          << where << ": no order of the two gives this, with both succeeding (a false success)\nagainst a, b:\n"
          << test::Difference(aThenB, now) << "against b, a:\n" << test::Difference(bThenA, now);
    } else {
      const test::TableSnapshot& expected = okA ? onlyA : okB ? onlyB : before;
      EXPECT_EQ(now, expected) << where << "\n" << test::Difference(expected, now);
    }
    // Exactly one row, or none once deleted: a replace never brings it back.
    EXPECT_EQ(test::RootQuery(std::string("SELECT COUNT(*) FROM Kovra.") + pair.row).at(0),
              pair.aDeletes && okA ? "0" : "1")
        << where;
    if (!okA || !okB) {
      ++failures;
      EXPECT_FALSE(capture->LogLines().empty()) << where << ": a failure the log does not show";
    }
    ++tried;
    if (HasFailure()) return;
  }
  std::printf("%s: %d interleavings, %d with a loser told\n", pair.name, tried, failures);
}

INSTANTIATE_TEST_SUITE_P(ConcurrentClients, EveryPair, ::testing::Range<size_t>(0, Pairs().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name;
                           for (char c : std::string(Pairs().at(info.param).name))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace kovra
