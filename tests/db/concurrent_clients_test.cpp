#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "support/interleaving.h"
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
  Write replaceSample1 = [](MYSQL* own) { SampleRecord s = EditedSample("первый"); return ReplaceSampleOn(own, s); };
  Write replaceSample2 = [](MYSQL* own) { SampleRecord s = EditedSample("второй"); return ReplaceSampleOn(own, s); };
  Write replaceAnalysis1 = [](MYSQL* own) { AnalysisRecord a = EditedAnalysis(1.5); return ReplaceAnalysisOn(own, a); };
  Write replaceAnalysis2 = [](MYSQL* own) { AnalysisRecord a = EditedAnalysis(2.5); return ReplaceAnalysisOn(own, a); };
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

class EveryPair : public test::DbTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(EveryPair, InterleavedWritesEndAsOneAfterTheOther) {
  const Pair pair = Pairs().at(GetParam());
  test::TwoClients clients{
      [] {
        test::ResetTables();
        DbConnection root = test::RootConnection();
        test::SeedRows(root.get());
      },
      [] {
        DbConnection root = test::RootConnection();
        return test::Snapshot(root.get());
      },
      [](int) {
        DbConnection own;
        EXPECT_EQ(Connect(own, test::AdminParams()), 0);
        return own;
      },
      capture};
  test::ExpectEveryInterleavingAsOneAfterTheOther(
      pair.name, pair.a, pair.b, clients, 250, [&](const test::Interleaving::Outcome& out, const std::string& where) {
        // Exactly one row, or none once deleted: a replace never brings it back.
        EXPECT_EQ(test::RootQuery(std::string("SELECT COUNT(*) FROM Kovra.") + pair.row).at(0),
                  pair.aDeletes && out.rc[0] == 0 ? "0" : "1")
            << where;
      });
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
