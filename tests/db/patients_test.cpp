/*
 * Checks storing, fetching, filtering, deleting and replacing patients against a real server. The
 * tests share the login's connection and swap it for one with fewer grants when a step of a larger
 * operation has to fail. After such a failure they compare row counts or the full list of patients
 * with the state before it. Log lines and messages are captured and compared too, so a changed
 * text breaks these tests.
 */
#include <gtest/gtest.h>

#include <functional>

#include "data_fixture.h"
#include "db/patients.h"
#include "db/samples.h"

namespace kovra {
namespace {

using test::RootQuery;

class Patients : public test::DataTest {
 protected:
  // Returns the patients in the order the server gave them, and the tests compare that order as
  // well. The separate count must agree with the size of the vector.
  std::vector<PatientRecord> Select(const PatientFilter& f) {
    std::vector<PatientRecord> found;
    int count = 0;
    EXPECT_EQ(SelectPatients(f, admin(), found, count), 0);
    EXPECT_EQ(count, static_cast<int>(found.size()));
    return found;
  }
};

TEST_F(Patients, RoundTripWithAndWithoutAGivenId) {
  PatientRecord p = test::MakePatient("Иванов");
  ASSERT_EQ(InsertPatient(p), 0);
  // The insert writes the ID the server chose back into the record; a record that brings its own
  // ID keeps it.
  ASSERT_NE(p.ID, 0u);
  PatientRecord given = test::MakePatient(test::AllBytes());
  given.ID = p.ID + 42;  // above the server's next ID, wherever earlier tests left it
  ASSERT_EQ(InsertPatient(given), 0);
  EXPECT_EQ(given.ID, p.ID + 42);
  for (const PatientRecord* r : {&p, &given}) {
    PatientRecord back;
    ASSERT_EQ(SelectPatientByID(back, r->ID), 0);
    EXPECT_EQ(back, *r);
  }
  EXPECT_EQ(Select(PatientFilter{}), (std::vector<PatientRecord>{p, given}));

  ASSERT_EQ(UpdatePatientStatus(p.ID, 7, {2020, 2, 29}), 0);
  p.CUR_STATUS = 7, p.ST_DATE = {2020, 2, 29};
  // Starts with other contents, so a field that the fetch failed to overwrite would show.
  PatientRecord fetched = test::MakePatient("old");
  ASSERT_EQ(FetchPatient(fetched, p.ID), 0);
  EXPECT_EQ(fetched, p);
  EXPECT_TRUE(capture->LogLines().empty());
}

TEST_F(Patients, MissingPatient) {
  PatientRecord kept = test::MakePatient("kept");
  EXPECT_EQ(FetchPatient(kept, 999), -1);
  // A failed fetch leaves the caller's record as it was.
  EXPECT_EQ(kept, test::MakePatient("kept"));
  PatientRecord r;
  EXPECT_EQ(SelectPatientByID(r, 999), -1);
  // Two lookups of a missing patient came before this, and together they leave one line.
  EXPECT_EQ(capture->LogLines(), std::vector<std::string>{"Incorrect number of lines"});
  // ID 0 is no error: the call succeeds and empties the record, which still held "kept".
  EXPECT_EQ(SelectPatientByID(kept, 0), 0);
  EXPECT_TRUE(kept.LNAME.empty() && kept.COMMENT.empty());

  // FetchPatient connects with the service parameters, so a wrong password there makes it fail
  // while the user's own connection stays up. Messages are not cleared before the check, so it
  // also shows that the missing patient gave none.
  Login().serviceParams.password = "wrong";
  EXPECT_EQ(FetchPatient(r, 1), -1);
  EXPECT_EQ(capture->messages, std::vector<std::string>{"Не удается получить данные по пациенту"});
}

TEST_F(Patients, FilterCriteriaAgainstTheServer) {
  // "axb" would match the mask "a.b" if the dot were taken as a wildcard.
  PatientRecord a = test::MakePatient("a.b"), b = test::MakePatient("axb"), c = test::MakePatient("O'Neil");
  c.ST_DATE = {2010, 1, 1};  // before its diagnosis date
  c.SEX = 2;
  for (PatientRecord* p : {&a, &b, &c}) ASSERT_EQ(InsertPatient(*p), 0);
  // Each case changes a fresh filter and lists the IDs expected, in order. "a+" needs something
  // after the "a", which "a.b" and "axb" have. An empty mask finds nobody, while useNames with
  // untouched masks finds all three. Sex 1 fits a and b, and the added ID leaves b, so criteria
  // are joined by AND. Equal birth date bounds still match, so both ends are included.
  struct Case {
    const char* name;
    std::function<void(PatientFilter&)> set;
    std::vector<uint64_t> ids;
  } cases[] = {
      {"none", [](PatientFilter&) {}, {a.ID, b.ID, c.ID}},
      {"names all", [](PatientFilter& f) { f.useNames = 1; }, {a.ID, b.ID, c.ID}},
      {"dot is literal", [](PatientFilter& f) { f.useNames = 1, f.LNAMEMask = "a.b"; }, {a.ID}},
      {"plus is one or more", [](PatientFilter& f) { f.useNames = 1, f.LNAMEMask = "a+"; }, {a.ID, b.ID}},
      {"question mark", [](PatientFilter& f) { f.useNames = 1, f.LNAMEMask = "O?Neil"; }, {c.ID}},
      {"quote", [](PatientFilter& f) { f.useNames = 1, f.LNAMEMask = "O'N*"; }, {c.ID}},
      {"empty mask", [](PatientFilter& f) { f.useNames = 1, f.LNAMEMask = ""; }, {}},
      {"status days", [](PatientFilter& f) { f.useStatusDays = 1; }, {a.ID, b.ID}},
      {"sex and id", [&](PatientFilter& f) { f.useSEX = 1, f.SEX = 1, f.useID = 1, f.ID = b.ID; }, {b.ID}},
      {"birth dates", [](PatientFilter& f) { f.useBDATE = 1, f.BDATEFrom = {1960, 2, 29}, f.BDATETo = {1960, 2, 29}; },
       {a.ID, b.ID, c.ID}},
      {"every byte", [](PatientFilter& f) { f.useDIAG_DESCR = 1, f.DIAG_DESCRMask = "*\\]^_*"; }, {a.ID, b.ID, c.ID}},
  };
  for (const auto& k : cases) {
    PatientFilter f;
    InitPatientFilter(f);
    k.set(f);
    std::vector<uint64_t> ids;
    for (auto& p : Select(f)) ids.push_back(p.ID);
    EXPECT_EQ(ids, k.ids) << k.name;
  }
  std::vector<PatientRecord> found = Select(PatientFilter{});
  // A call without a connection must leave the count alone, so it is still 3 although the vector
  // is emptied.
  int count = 3;
  EXPECT_EQ(SelectPatients(PatientFilter{}, nullptr, found, count), 0);  // release only: no server
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(count, 3);
}

TEST_F(Patients, DeleteWithSamplesIsAllOrNothing) {
  PatientRecord p = test::MakePatient("p");
  ASSERT_EQ(InsertPatient(p), 0);
  // The second argument is the number of analyses, so the refused grant on the analysis table
  // matters only for the second sample.
  SampleRecord bare = test::MakeSample(p.ID, 0), full = test::MakeSample(p.ID, 2);
  ASSERT_EQ(InsertSample(bare, admin(), 1), 0);
  ASSERT_EQ(InsertSample(full, admin(), 1), 0);

  // The first sample goes, the analyses of the second are refused: nothing goes.
  UseConnection(test::ConnectWithGrants({"SELECT ON Kovra.*", "DELETE ON Kovra.patients", "DELETE ON Kovra.samples"}));
  EXPECT_NE(DeletePatient(p.ID, 1), 0);
  auto lines = capture->LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Error in analysis deletion");
  EXPECT_NE(lines[1].find("DELETE command denied"), std::string::npos) << lines[1];
  EXPECT_EQ(Count("patients"), "1");
  EXPECT_EQ(Count("samples"), "2");
  EXPECT_EQ(Count("analysis"), "2");

  // The session still has the reduced grants, so the delete that should succeed needs a new login.
  ASSERT_EQ(Connect(Login().connection, test::AdminParams()), 0);
  EXPECT_EQ(DeletePatient(p.ID, 1), 0);
  // The counts are texts, so three empty tables join to "000", not to a sum.
  EXPECT_EQ(Count("patients") + Count("samples") + Count("analysis"), "000");
}

TEST_F(Patients, ReplaceIsAllOrNothing) {
  PatientRecord p = test::MakePatient("old"), other = test::MakePatient("other");
  ASSERT_EQ(InsertPatient(p), 0);
  ASSERT_EQ(InsertPatient(other), 0);
  PatientRecord changed = test::MakePatient(test::AllBytes());
  changed.ID = p.ID;
  changed.CUR_STATUS = 3;
  ASSERT_EQ(ReplacePatient(changed), 0);
  EXPECT_EQ(Select(PatientFilter{}), (std::vector<PatientRecord>{changed, other}));

  // Each case stops the replacement at a different point, and the first log line tells which step
  // failed. Whatever the point, the old row must still be there with its contents.
  struct Case {
    const char* name;
    std::function<void(PatientRecord&)> change;
    std::vector<std::string> grants;  // empty: Administrator
    const char* firstLogLine;
  } cases[] = {
      {"insert refused", [](PatientRecord& r) { r.LNAME = "x"; },
       {"SELECT ON Kovra.patients", "DELETE ON Kovra.patients"}, "Error in patient insertion"},
      {"name too long for the column", [](PatientRecord& r) { r.LNAME.assign(256, 'x'); }, {},
       "Error in patient insertion"},
      {"delete refused", [](PatientRecord& r) { r.LNAME = "x"; }, {"SELECT ON Kovra.patients", "INSERT ON Kovra.patients"},
       "Error in patient deletion"},
      {"patient gone", [](PatientRecord& r) { r.ID = 987654; }, {}, "No patient to replace"},
  };
  for (const Case& c : cases) {
    capture->ClearLog();
    // Each case sets up its own connection, because the one before may have left a session with
    // fewer grants.
    if (c.grants.empty()) ASSERT_EQ(Connect(Login().connection, test::AdminParams()), 0);
    else UseConnection(test::ConnectWithGrants(c.grants));
    // Works on a copy, since `changed` is also the row expected to survive.
    PatientRecord r = changed;
    c.change(r);
    EXPECT_NE(ReplacePatient(r), 0) << c.name;
    ASSERT_FALSE(capture->LogLines().empty()) << c.name;
    EXPECT_EQ(capture->LogLines()[0], c.firstLogLine) << c.name;
    EXPECT_EQ(Select(PatientFilter{}), (std::vector<PatientRecord>{changed, other})) << c.name;
  }
  PatientRecord unsaved;
  EXPECT_EQ(ReplacePatient(unsaved), -1);  // no ID: nothing to replace
}

}  // namespace
}  // namespace kovra
