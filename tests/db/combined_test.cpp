/*
 * Tests the combined select of patients and samples, and how selects and changes report failure,
 * against a real database. Records go in through the insert functions, which fill in their IDs,
 * and come back through filters to be compared with the originals. For the failure tests
 * UseConnection swaps in an account with fewer rights or a database with altered tables; the same
 * functions are then called and their return codes and captured log lines checked. Any data a test
 * needs has to be inserted before that swap.
 */
#include <gtest/gtest.h>

#include <functional>

#include "config/cp1251.h"
#include "data_fixture.h"
#include "db/combined.h"
#include "db/patients.h"
#include "db/samples.h"

namespace kovra {
namespace {

class Combined : public test::DataTest {};

// Patient a gets two samples and b one, while none has no sample and so must stay out of the
// result even when no filter is set.
TEST_F(Combined, GroupsRowsIntoPatientsSamplesAndAnalyses) {
  PatientRecord a = test::MakePatient("Аникин"), b = test::MakePatient("Борисов"), none = test::MakePatient("Нет");
  for (PatientRecord* p : {&a, &b, &none}) ASSERT_EQ(InsertPatient(*p), 0);
  // The patients must be inserted first, since the samples take their IDs from a and b.
  SampleRecord a1 = test::MakeSample(a.ID, 2), a2 = test::MakeSample(a.ID, 0), b1 = test::MakeSample(b.ID, 1);
  // Sets a2 apart from the other samples for the sample type case; it has to happen before the
  // insert.
  a2.TYPE = 9;
  for (SampleRecord* s : {&a1, &a2, &b1}) ASSERT_EQ(InsertSample(*s, admin(), 1), 0);

  // The expected records are copied after the inserts, so they carry their IDs. Order counts, as
  // the vectors are compared with ==.
  struct Case {
    const char* name;
    std::function<void(PatientFilter&, SampleFilter&)> set;
    std::vector<PatientRecord> patients;
    std::vector<SampleRecord> samples;
  } cases[] = {
      {"none", [](PatientFilter&, SampleFilter&) {}, {a, b}, {a1, a2, b1}},
      // The analysis group takes no part: every analysis comes back.
      {"analysis group ignored", [](PatientFilter&, SampleFilter& s) { s.useAnalysis = s.useATYPE = 1, s.ATYPE = 77; },
       {a, b}, {a1, a2, b1}},
      {"sample type", [](PatientFilter&, SampleFilter& s) { s.useTYPE = 1, s.TYPE = 9; }, {a}, {a2}},
      {"name mask", [](PatientFilter& p, SampleFilter&) { p.useNames = 1, p.LNAMEMask = "Б*"; }, {b}, {b1}},
      {"both", [](PatientFilter& p, SampleFilter& s) { p.useSEX = 1, p.SEX = 1, s.useRIN = 1, s.RINMin = 7, s.RINMax = 8; },
       {a, b}, {a1, a2, b1}},
      {"nothing", [&](PatientFilter& p, SampleFilter&) { p.useID = 1, p.ID = none.ID; }, {}, {}},
  };
  for (const auto& c : cases) {
    // Both filters start afresh for each case, so a flag set by one cannot narrow the next.
    PatientFilter pf;
    InitPatientFilter(pf);
    SampleFilter sf;
    c.set(pf, sf);
    std::vector<SampleRecord> samples;
    std::vector<PatientRecord> patients;
    int sampleCount = 0, patientCount = 0;
    ASSERT_EQ(SelectCombined(admin(), pf, sf, samples, sampleCount, patients, patientCount), 0) << c.name;
    EXPECT_EQ(patients, c.patients) << c.name;
    EXPECT_EQ(samples, c.samples) << c.name;
    EXPECT_EQ(patientCount, static_cast<int>(patients.size()));
    EXPECT_EQ(sampleCount, static_cast<int>(samples.size()));
    // With the connection null the call empties both vectors and returns 0. In the first case the
    // sample count is 3 and must still be 3 afterwards, although the vector is empty. The case
    // that finds nothing has both counts at 0 and skips this.
    if (sampleCount || patientCount) {
      // Release only: no server, counts left for the caller.
      EXPECT_EQ(SelectCombined(nullptr, pf, sf, samples, sampleCount, patients, patientCount), 0);
      EXPECT_TRUE(samples.empty() && patients.empty());
      EXPECT_EQ(sampleCount, static_cast<int>(c.samples.size()));
    }
  }
  // Neither the empty result nor the calls without a connection may write to the log.
  EXPECT_TRUE(capture->LogLines().empty());
}

// Every select, refused or answered with the wrong columns: its own log lines.
struct SelectCase {
  const char* name;
  // Returns the function's own code. SelectPatientByID takes no connection, so its entry ignores
  // the argument and depends on UseConnection to have switched the one it uses.
  std::function<int(MYSQL*)> run;
  const char* refusal;  // the function's own line before the server's text
};

// One table serves both failure tests below. The results are local to each lambda and thrown away,
// since those tests look at the return code and the log.
std::vector<SelectCase> Selects() {
  auto combined = [](MYSQL* c) {
    std::vector<SampleRecord> s;
    std::vector<PatientRecord> p;
    int sc = 0, pc = 0;
    return SelectCombined(c, PatientFilter{}, SampleFilter{}, s, sc, p, pc);
  };
  return {
      {"patients", [](MYSQL* c) { std::vector<PatientRecord> a; int n = 0; return SelectPatients(PatientFilter{}, c, a, n); },
       "Failed to select patients"},
      {"samples", [](MYSQL* c) { std::vector<SampleRecord> a; int n = 0; return SelectSamples(SampleFilter{}, c, a, n); },
       "Failed to select samples"},
      {"combined", combined, "Failed to select combined stuff"},
      {"patient by ID", [](MYSQL*) { PatientRecord r; return SelectPatientByID(r, 1); }, "Error in patient retrieval"},
  };
}

TEST_F(Combined, SelectsRefusedByTheServer) {
  // The account has a right in Kovra but no SELECT on its tables, so it can connect and is refused
  // at the statement.
  UseConnection(test::ConnectWithGrants({"INSERT ON Kovra.users"}));
  for (const auto& c : Selects()) {
    capture->ClearLog();
    EXPECT_NE(c.run(admin()), 0) << c.name;
    auto lines = capture->LogLines();
    // ASSERT stops the test here if the count is wrong, which keeps the indexing of lines[0] and
    // lines[1] within bounds.
    ASSERT_EQ(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines[0], c.refusal);
    EXPECT_NE(lines[1].find("SELECT command denied"), std::string::npos) << lines[1];
  }
}

TEST_F(Combined, SelectsOfTablesWithOtherColumns) {
  // Two columns are added to patients and one is dropped from samples, so a select over both is
  // off by +1. One added and one dropped would cancel out and leave the total unchanged.
  test::ScratchDatabase db({"ALTER TABLE patients ADD COLUMN EXTRA INT, ADD COLUMN EXTRA2 INT", "ALTER TABLE samples DROP COLUMN STORDATE",
                            "INSERT INTO patients (ID) VALUES (1)", "INSERT INTO samples (ID, PATID) VALUES (1, 1)"});
  UseConnection(db.Connection());
  for (const auto& c : Selects()) {
    capture->ClearLog();
    EXPECT_EQ(c.run(admin()), -1) << c.name;
    // One line, not two: the server accepted the statement, so there is no error text from it to
    // log.
    EXPECT_EQ(capture->LogLines(), std::vector<std::string>{"Incorrect number of fields"}) << c.name;
  }
}

// Every change, refused for want of a grant: its own line, then the server's.
TEST_F(Combined, ChangesRefusedByTheServer) {
  // Stored while the connection may still write, so that the refused deletions and the location
  // change have a real row to aim at.
  SampleRecord stored = test::MakeSample(1, 1);
  ASSERT_EQ(InsertSample(stored, admin(), 1), 0);
  // Reading stays allowed everywhere, so what gets refused is the change and not a lookup before
  // it.
  UseConnection(test::ConnectWithGrants({"SELECT ON Kovra.*"}));
  struct Case {
    const char* name;
    std::function<int()> run;
    std::vector<const char*> lines;  // the server's text follows each
  } cases[] = {
      {"insert patient", [] { PatientRecord p = test::MakePatient("x"); return InsertPatient(p); }, {"Error in patient insertion"}},
      {"delete patient", [] { return DeletePatient(1, 0); }, {"Error in patient deletion"}},
      {"patient status", [] { return UpdatePatientStatus(1, 1, {2020, 1, 1}); }, {}},
      {"insert sample", [&] { SampleRecord s = test::MakeSample(1, 0); return InsertSample(s, admin(), 0); },
       {"Error in sample insertion"}},
      {"insert analysis", [&] { AnalysisRecord a = test::MakeAnalysis(1); return InsertAnalysis(admin(), a); },
       {"Error in analysis insertion"}},
      {"delete sample", [&] { return DeleteSample(admin(), stored.ID, 1); },
       {"Error in analysis deletion", "Error in sample deletion"}},
      {"delete analysis", [&] { return DeleteAnalysis(admin(), stored.analyses[0].ID); }, {"Error in analysis deletion"}},
      {"location", [&] { return UpdateSampleLocation("x", stored.ID, 1, 1, 1, {2020, 1, 1}); },
       {"Error in location updating"}},
  };
  for (const auto& c : cases) {
    capture->ClearLog();
    EXPECT_NE(c.run(), 0) << c.name;
    auto lines = capture->LogLines();
    // Each own line is followed by the server's, so one expected line makes 2 and the two of
    // delete sample make 4, with the own ones at 0 and 2. Patient status expects no line of its
    // own, and max gives 1 for the server's text.
    ASSERT_EQ(lines.size(), std::max<size_t>(1, c.lines.size() * 2)) << c.name;
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[2 * i], c.lines[i]) << c.name;
    EXPECT_NE(lines.back().find("command denied"), std::string::npos) << lines.back();
  }
  // The refused deletions left the stored sample and its analysis in place, and the refused
  // inserts added nothing.
  EXPECT_EQ(Count("samples"), "1");
  EXPECT_EQ(Count("analysis"), "1");
}

// Texts copied from stored records match themselves literally: a place from
// the tree with backslashes and REGEXP characters, a diagnosis description
// or comment with brackets, wildcards, % and _ (never refused as a pattern).
TEST_F(Combined, CopiedTextsMatchThemselvesLiterally) {
  const std::string hostile = Cp("Рак (T2N0) [a-z]+ 50% of_x \\d* ? \"q\" 'w'");
  PatientRecord p = test::MakePatient("Литов"), other = test::MakePatient("Другой"), lower = test::MakePatient("Ниже");
  p.DIAG_DESCR = hostile;
  // The escape \x01 ends there because the next character is no hex digit; a digit or a letter
  // from a to f put straight after it would become part of the escape.
  p.COMMENT = Cp("Комментарий (1)\x01№ 42*");
  // Read as a regular expression, (T2N0) is a group that matches the text without brackets, as in
  // this row. A literal match must not return it.
  other.DIAG_DESCR = Cp("Рак T2N0");
  other.COMMENT = Cp("Комментарий 1");
  lower.DIAG_DESCR = Cp("рак (t2n0) [A-Z]+ 50% OF_X \\D* ? \"Q\" 'W' и далее");  // begins with it, case aside
  for (PatientRecord* r : {&p, &other, &lower}) ASSERT_EQ(InsertPatient(*r), 0);
  SampleRecord sp = test::MakeSample(p.ID, 0), so = test::MakeSample(other.ID, 0), sl = test::MakeSample(lower.ID, 0);
  // Three places that are easily confused: so is the folder right above sp, and sl differs from sp
  // in the case of one letter.
  sp.LOCDESCR = Cp("\\Все\\Морозильник (-80)\\Rack.2\\[1]\\");
  so.LOCDESCR = Cp("\\Все\\Морозильник (-80)\\Rack.2\\");
  sl.LOCDESCR = Cp("\\Все\\морозильник (-80)\\Rack.2\\[1]\\");
  for (SampleRecord* s : {&sp, &so, &sl}) ASSERT_EQ(InsertSample(*s, admin(), 0), 0);

  // The two kinds of match differ. A literal description matches from the start of the text and
  // ignores case, so hostile finds sp and sl, while "(" finds nothing although hostile contains
  // one further in. An exact place must be equal in full and in case, so sl is left out, and
  // asking for the folder above does not bring sp. A "%" taken as a wildcard would return every
  // row; here it returns none.
  struct Case {
    const char* name;
    std::function<void(PatientFilter&, SampleFilter&)> set;
    std::vector<uint64_t> samples;
  } cases[] = {
      {"description", [&](PatientFilter& f, SampleFilter&) { f.useDIAG_DESCR = f.literalDIAG_DESCR = 1, f.DIAG_DESCRMask = hostile; },
       {sp.ID, sl.ID}},
      {"lone bracket", [](PatientFilter& f, SampleFilter&) { f.useDIAG_DESCR = f.literalDIAG_DESCR = 1, f.DIAG_DESCRMask = "("; }, {}},
      {"comment with its card", [](PatientFilter& f, SampleFilter&) { f.useCOMMENT = f.literalCOMMENT = 1, f.COMMENTMask = Cp("Комментарий (1)\x01№ 42*"); },
       {sp.ID}},
      {"percent", [](PatientFilter& f, SampleFilter&) { f.useDIAG_DESCR = f.literalDIAG_DESCR = 1, f.DIAG_DESCRMask = "%"; }, {}},
      {"place", [&](PatientFilter&, SampleFilter& f) { f.useLOCDESCR = f.exactLOCDESCR = 1, f.LOCDESCRMask = sp.LOCDESCR; }, {sp.ID}},
      {"place above", [&](PatientFilter&, SampleFilter& f) { f.useLOCDESCR = f.exactLOCDESCR = 1, f.LOCDESCRMask = so.LOCDESCR; },
       {so.ID}},
  };
  for (const auto& c : cases) {
    PatientFilter pf;
    InitPatientFilter(pf);
    SampleFilter sf;
    c.set(pf, sf);
    std::vector<SampleRecord> samples;
    std::vector<PatientRecord> patients;
    int sampleCount = 0, patientCount = 0;
    ASSERT_EQ(SelectCombined(admin(), pf, sf, samples, sampleCount, patients, patientCount), 0) << c.name;
    std::vector<uint64_t> got;
    for (const SampleRecord& s : samples) got.push_back(s.ID);
    EXPECT_EQ(got, c.samples) << c.name;
  }
  // A lone "(" is an invalid regular expression, so an empty log also shows that the server was
  // not given it as one.
  EXPECT_TRUE(capture->LogLines().empty());
}

}  // namespace
}  // namespace kovra
