/*
 * Writes samples and their analyses through the insert, replace, update and delete calls, then
 * reads them back to compare records or counts the rows left. An insertion puts the new IDs into
 * the record it was given, so later steps and comparisons use that same record. Failures are
 * judged by the return value and by the log lines the fixture captures. Bad values stop at two
 * points: non-finite numbers before anything is sent, impossible dates at the server.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>

#include "data_fixture.h"
#include "db/patients.h"
#include "db/samples.h"

namespace kovra {
namespace {

using test::RootExec;
using test::RootQuery;

class Samples : public test::DataTest {};

TEST_F(Samples, SampleWithThreeAnalysesReadsBackFieldForField) {
  SampleRecord s = test::MakeSample(77, 3);
  ASSERT_EQ(InsertSample(s, admin(), 1), 0);
  ASSERT_NE(s.ID, 0u);
  for (const auto& a : s.analyses) {
    EXPECT_NE(a.ID, 0u);
    EXPECT_EQ(a.SID, s.ID);
  }
  auto found = SamplesOf(s.ID);
  ASSERT_EQ(found.size(), 1u);
  // Holds only because the insertion wrote the new IDs into s; the record as made had zeros there.
  EXPECT_EQ(found[0], s);
  EXPECT_TRUE(capture->LogLines().empty());
}

// An ID of 0 is filled in by the insertion, any other is stored as given. Here 4242 and 999 stay,
// and analyses[0], left at 0, gets a new one.
TEST_F(Samples, GivenIdsAreKept) {
  SampleRecord s = test::MakeSample(1, 2);
  s.ID = 4242;
  s.analyses[1].ID = 999;
  ASSERT_EQ(InsertSample(s, admin(), 1), 0);
  EXPECT_EQ(s.ID, 4242u);
  EXPECT_EQ(s.analyses[1].ID, 999u);
  EXPECT_NE(s.analyses[0].ID, 0u);
  // Read back in ID order, whichever the server's next ID was.
  std::sort(s.analyses.begin(), s.analyses.end(), [](const auto& a, const auto& b) { return a.ID < b.ID; });
  EXPECT_EQ(SamplesOf(4242).at(0), s);
}

TEST_F(Samples, ExtremeResultsAndLongBoundsNeverCutTheStatement) {
  SampleRecord s = test::MakeSample(1, 1);
  // Close to the limit of a double. In plain decimals each value has 309 digits, so 200 of them
  // need over 60,000 characters, and they must still read back exactly.
  s.analyses[0].RES.fill(-1.7e308);
  ASSERT_EQ(InsertSample(s, admin(), 1), 0);
  EXPECT_EQ(SamplesOf(s.ID).at(0), s);

  // 400 bounds of 30 digits each; bounds of magnitude 1e30 and more mean "none".
  SampleFilter f;
  f.useAnalysis = 1, f.useRES = 1;
  // The stored results are all -1.7e308. Bounds of 9.9e29 are below 1e30 and so apply: the results
  // lie under the minimum and nothing is found. In the other two cases the magnitude is past 1e30,
  // so no bound applies and the sample is found. The sign plays no part: a maximum of -1.7e308 is
  // "none" too.
  for (auto [lo, hi, expected] : {std::tuple{-9.9e29, 9.9e29, 0}, std::tuple{-1e300, 1e300, 1},
                                  std::tuple{-1.7e308, -1.7e308, 1}}) {
    f.RESMin.fill(lo), f.RESMax.fill(hi);
    std::vector<SampleRecord> found;
    int count = 0;
    ASSERT_EQ(SelectSamples(f, admin(), found, count), 0);
    EXPECT_EQ(count, expected) << lo << " " << hi;
  }
}

TEST_F(Samples, NonFiniteValuesAreRefusedBeforeTheServer) {
  SampleRecord s = test::MakeSample(1, 0);
  s.RNAQ = std::nan("");
  EXPECT_EQ(InsertSample(s, admin(), 0), -1);
  AnalysisRecord a = test::MakeAnalysis(1);
  a.RES[10] = INFINITY;
  EXPECT_EQ(InsertAnalysis(admin(), a), -1);
  SampleFilter f;
  f.useAnalysis = f.useRES = 1;
  f.RESMin[0] = std::nan("");  // an infinity would read as "no bound"
  std::vector<SampleRecord> found;
  int count = 0;
  EXPECT_EQ(SelectSamples(f, admin(), found, count), -1);
  // Each refusal logs two lines, the action and then the reason. The whole log is compared, so an
  // added server error would fail the test.
  EXPECT_EQ(capture->LogLines(),
            (std::vector<std::string>{"Error in sample insertion", "non-finite number in a statement",
                                      "Error in analysis insertion", "non-finite number in a statement",
                                      "Failed to select samples", "non-finite number in a statement"}));
  EXPECT_EQ(Count("samples"), "0");
  EXPECT_EQ(Count("analysis"), "0");
}

// The sample with its analyses is one change: a refused analysis stops the
// rest and takes back the sample and the analyses before it.
TEST_F(Samples, FailingAnalysisStopsTheRestAndLeavesNothing) {
  SampleRecord s = test::MakeSample(1, 3);
  // April has 30 days. The date sits in the second of three analyses, so there is earlier work to
  // undone when it fails: the sample and its first analysis.
  s.analyses[1].ADATE = {2012, 4, 31};  // refused by the server
  EXPECT_NE(InsertSample(s, admin(), 1), 0);
  EXPECT_EQ(Count("samples"), "0");
  EXPECT_EQ(Count("analysis"), "0");
  EXPECT_EQ(s.ID, 0u);  // the record keeps the IDs it came with
  for (const auto& a : s.analyses) EXPECT_EQ(a.ID, 0u);
  auto lines = capture->LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Error in analysis insertion");
  EXPECT_NE(lines[1].find("2012-4-31"), std::string::npos) << lines[1];
}

TEST_F(Samples, ReplaceKeepsTheIdAndARefusedInsertKeepsTheRow) {
  SampleRecord s = test::MakeSample(5, 2);
  ASSERT_EQ(InsertSample(s, admin(), 1), 0);
  SampleRecord edited = s;
  edited.DESCR = "новое 'описание'";
  // Emptied on purpose: if the replace wrote the record's analyses as well, the stored ones would
  // be missing from the read below.
  edited.analyses.clear();
  ASSERT_EQ(ReplaceSampleOn(admin(), edited), 0);
  SampleRecord expected = edited;
  expected.analyses = s.analyses;  // a replace leaves the analyses alone
  EXPECT_EQ(SamplesOf(s.ID).at(0), expected);

  AnalysisRecord a = s.analyses[0];
  a.RES[0] = 123.5;
  ASSERT_EQ(ReplaceAnalysisOn(admin(), a), 0);
  EXPECT_EQ(SamplesOf(s.ID).at(0).analyses[0], a);

  struct Case {
    const char* name;
    std::function<int()> replace;
    const char* message;
  } cases[] = {
      {"sample", [&] { SampleRecord bad = expected; bad.SDATE = {2012, 4, 31}; return ReplaceSampleOn(admin(), bad); },
       "Error in sample insertion"},
      {"analysis", [&] { AnalysisRecord bad = a; bad.ADATE = {2012, 4, 31}; return ReplaceAnalysisOn(admin(), bad); },
       "Error in analysis insertion"},
  };
  // Both closures spoil a copy, so expected and a still describe what is stored. Only the date is
  // bad, which leaves the date as the sole reason for the refusal.
  for (const auto& c : cases) {
    capture->ClearLog();
    EXPECT_NE(c.replace(), 0) << c.name;
    auto lines = capture->LogLines();
    ASSERT_EQ(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines[0], c.message);
    EXPECT_NE(lines[1].find("'2012-4-31'"), std::string::npos) << lines[1];
    auto after = SamplesOf(s.ID);
    // A replace that removed the old row and then failed to write the new one would leave nothing
    // here.
    ASSERT_EQ(after.size(), 1u) << c.name;
    EXPECT_EQ(after[0].DESCR, expected.DESCR);
    EXPECT_EQ(after[0].analyses.at(0), a);
  }
}

TEST_F(Samples, DeleteWithAndWithoutAnalyses) {
  // Three samples with 2, 0 and 1 analyses. Deleting the first two leaves one sample and one
  // analysis, and the flag must do no harm for bare, which has no analyses to delete.
  SampleRecord s = test::MakeSample(1, 2), bare = test::MakeSample(1, 0), kept = test::MakeSample(1, 1);
  for (SampleRecord* r : {&s, &bare, &kept}) ASSERT_EQ(InsertSample(*r, admin(), 1), 0);
  EXPECT_EQ(DeleteSample(admin(), s.ID, 1), 0);
  EXPECT_EQ(DeleteSample(admin(), bare.ID, 1), 0);
  EXPECT_EQ(Count("samples"), "1");
  EXPECT_EQ(Count("analysis"), "1");
  EXPECT_EQ(DeleteSample(admin(), kept.ID, 0), 0);
  EXPECT_EQ(Count("analysis"), "1");  // without the flag its analysis stays
  EXPECT_EQ(DeleteAnalysis(admin(), kept.analyses[0].ID), 0);
  EXPECT_EQ(Count("analysis"), "0");
  EXPECT_TRUE(capture->LogLines().empty());
}

TEST_F(Samples, LocationUpdateChangesOnlyItsColumns) {
  SampleRecord s = test::MakeSample(1, 1);
  ASSERT_EQ(InsertSample(s, admin(), 1), 0);
  // The three numbers after the ID go to LOCATION, LOCTYPE and SFORM, in that order. They are of
  // one kind and easily swapped, so each has its own value here. The quotes and backslashes in the
  // path must survive the escaping.
  ASSERT_EQ(UpdateSampleLocation("\\Все\\B\\'x'\\", s.ID, 9, 8, 7, {2020, 2, 29}), 0);
  s.LOCDESCR = "\\Все\\B\\'x'\\", s.LOCATION = 9, s.LOCTYPE = 8, s.SFORM = 7, s.STORDATE = {2020, 2, 29};
  EXPECT_EQ(SamplesOf(s.ID).at(0), s);
}

// Once useAnalysis is set, the criteria choose analyses, and a sample with none left drops out.
// Type 2 matches the first and third analysis of withTypes, so it comes back with two, and without
// is not returned at all. With useAnalysis unset, useATYPE is ignored and both samples come back
// whole.
TEST_F(Samples, SelectByAnalysisCriteriaKeepsOnlyMatchingAnalyses) {
  SampleRecord withTypes = test::MakeSample(1, 3), without = test::MakeSample(1, 0);
  withTypes.analyses[0].TYPE = 2, withTypes.analyses[1].TYPE = 3, withTypes.analyses[2].TYPE = 2;
  withTypes.analyses[2].RES[50] = 10;
  ASSERT_EQ(InsertSample(withTypes, admin(), 1), 0);
  ASSERT_EQ(InsertSample(without, admin(), 1), 0);
  struct Case {
    const char* name;
    std::function<void(SampleFilter&)> set;
    std::vector<std::pair<uint64_t, int>> expected;  // sample and analysis count
  } cases[] = {
      {"none", [](SampleFilter&) {}, {{withTypes.ID, 3}, {without.ID, 0}}},
      {"gate closed", [](SampleFilter& f) { f.useATYPE = 1, f.ATYPE = 2; }, {{withTypes.ID, 3}, {without.ID, 0}}},
      {"type", [](SampleFilter& f) { f.useAnalysis = f.useATYPE = 1, f.ATYPE = 2; }, {{withTypes.ID, 2}}},
      {"result bound", [](SampleFilter& f) { f.useAnalysis = f.useRES = 1, f.RESMin[50] = 9.5; }, {{withTypes.ID, 1}}},
      {"descr mask", [](SampleFilter& f) { f.useAnalysis = f.useADESCR = 1, f.ADESCRMask = "анализ 3 'q' ?*"; },
       {{withTypes.ID, 1}}},
      {"location mask", [](SampleFilter& f) { f.useLOCDESCR = 1, f.LOCDESCRMask = "*'A'*"; },
       {{withTypes.ID, 3}, {without.ID, 0}}},
      {"a stored path finds itself", [](SampleFilter& f) { f.useLOCDESCR = 1, f.LOCDESCRMask = "\\Все\\*"; },
       {{withTypes.ID, 3}, {without.ID, 0}}},
      {"no match", [](SampleFilter& f) { f.useTYPE = 1, f.TYPE = 99; }, {}},
  };
  for (const auto& c : cases) {
    SampleFilter f;
    c.set(f);
    std::vector<SampleRecord> found;
    int count = 0;
    ASSERT_EQ(SelectSamples(f, admin(), found, count), 0) << c.name;
    std::vector<std::pair<uint64_t, int>> got;
    for (auto& s : found) got.emplace_back(s.ID, s.analysisCount());
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_EQ(count, static_cast<int>(found.size()));
    if (count > 0) {
      // The list and count of the read before go in again; with a null connection the call just
      // empties the list.
      EXPECT_EQ(SelectSamples(f, nullptr, found, count), 0);  // release only: no server
      EXPECT_TRUE(found.empty());
    }
  }
}

TEST_F(Samples, PatientOfASample) {
  SampleRecord s = test::MakeSample(31, 0);
  ASSERT_EQ(InsertSample(s, admin(), 0), 0);
  EXPECT_EQ(GetSamplePatientId(s.ID), 31u);
  // An unknown ID gives 0 and logs nothing. Two rows of one ID also give 0 further down, but with
  // a log line, so the return value alone does not tell the two apart.
  EXPECT_EQ(GetSamplePatientId(s.ID + 1000), 0u);
  EXPECT_TRUE(capture->LogLines().empty());

  // Two rows of one ID (a table without its key): refused as too long.
  test::ScratchDatabase db({"ALTER TABLE samples MODIFY ID BIGINT UNSIGNED NOT NULL, DROP PRIMARY KEY",
                            "INSERT INTO samples (ID, PATID) VALUES (5, 1), (5, 2)"});
  // GetSamplePatientId takes no connection, so the altered database has to be made the current one
  // first.
  UseConnection(db.Connection());
  EXPECT_EQ(GetSamplePatientId(5), 0u);
  EXPECT_EQ(capture->LogLines(), std::vector<std::string>{"Results are too ling"});
}

}  // namespace
}  // namespace kovra
