/*
 * Stores a patient with one sample and one analysis, has root kill the session behind admin(), and
 * then runs two selects, an insert and a delete. Each call must return non-zero and leave its
 * trace in the captured log. The row counts at the end are read through root, since the killed
 * session can't answer.
 */
#include <gtest/gtest.h>

#include "db/combined.h"
#include "db/patients.h"
#include "db/samples.h"
#include "db/statement.h"
#include "data_fixture.h"

namespace kovra {
namespace {

// A connection that another client killed: every statement on it fails with
// its own log line and the client library's text, and nothing stored changes.
class KilledConnection : public test::DataTest {
 protected:
  // The thread id comes from the client's handle, which stays allocated after the kill, so later
  // calls find out about the loss only when they use it.
  void Kill(MYSQL* c) { test::RootExec("KILL " + std::to_string(mysql_thread_id(c))); }
};

TEST_F(KilledConnection, StatementsFailWithTheirLinesAndChangeNothing) {
  PatientRecord p = test::MakePatient("Живой");
  ASSERT_EQ(InsertPatient(p), 0);
  SampleRecord s = test::MakeSample(p.ID, 1);
  ASSERT_EQ(InsertSample(s, admin(), 1), 0);
  Kill(admin());
  capture->ClearLog();

  struct Case {
    const char* name;
    std::function<int()> call;
    // Null when the first line isn't fixed; then one or more lines are accepted and just the last
    // is checked.
    const char* line;
  } cases[] = {
      {"select patients", [&] {
         PatientFilter f;
         std::vector<PatientRecord> a;
         int n = 0;
         return SelectPatients(f, admin(), a, n);
       }, "Failed to select patients"},
      {"combined", [&] {
         PatientFilter pf;
         SampleFilter sf;
         std::vector<SampleRecord> ss;
         std::vector<PatientRecord> ps;
         int sn = 0, pn = 0;
         return SelectCombined(admin(), pf, sf, ss, sn, ps, pn);
       }, "Failed to select combined stuff"},
      {"insert analysis", [&] {
         AnalysisRecord a = test::MakeAnalysis(3);
         a.SID = s.ID;
         return InsertAnalysis(admin(), a);
       }, "Error in analysis insertion"},
      {"delete patient", [&] { return DeletePatient(p.ID, 1); }, nullptr},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that the line count belongs to this call alone.
    capture->ClearLog();
    EXPECT_NE(c.call(), 0) << c.name;
    auto lines = capture->LogLines();
    ASSERT_GE(lines.size(), 1u) << c.name;
    if (c.line) {
      ASSERT_EQ(lines.size(), 2u) << c.name;
      EXPECT_EQ(lines[0], c.line);
    }
    // The library's words for the lost connection (over TLS, its end of file).
    EXPECT_TRUE(lines.back().find("erver") != std::string::npos || lines.back().find("TLS/SSL") != std::string::npos)
        << c.name << ": " << lines.back();
  }
  // A delete that got through would leave no patient, and an insert that got through would leave
  // two analyses.
  EXPECT_EQ(Count("patients"), "1");
  EXPECT_EQ(Count("samples"), "1");
  EXPECT_EQ(Count("analysis"), "1");
}

}  // namespace
}  // namespace kovra
