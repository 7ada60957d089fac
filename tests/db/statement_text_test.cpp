// The exact texts of the patient, sample, analysis and combined statements.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "config/cp1251.h"
#include "db/combined.h"
#include "db/criteria_sql.h"
#include "db/patients.h"
#include "db/samples.h"
#include "db/password_hash.h"
#include "db/users.h"
#include "search_criteria.h"

namespace kovra {
namespace {

using test::AnalysisCriteria;
using test::Criterion;
using test::PatientCriteria;
using test::SampleCriteria;

// Each criterion alone, then all of them together in the table's order.
template <typename Filter>
void CheckCriteria(const std::vector<Criterion<Filter>>& cases, const Filter& start,
                   const std::function<std::string(const Filter&)>& compose, const std::string& head,
                   const std::string& tail, bool firstIsWhere) {
  // Takes the fragment by value, so the case keeps its own text: " AND SEX = 1" comes back as "
  // WHERE SEX = 1" and c.fragment still starts with " AND".
  auto lead = [&](std::string fragment) {
    if (firstIsWhere) fragment.replace(0, 4, " WHERE");
    return fragment;
  };
  // Collects every setter across the loop, while f below starts afresh for each case, so a
  // single-criterion check can't be helped by an earlier one.
  Filter all = start;
  std::string together;
  for (const auto& c : cases) {
    Filter f = start;
    c.set(f), c.set(all);
    EXPECT_EQ(compose(f), head + lead(c.fragment) + tail) << c.name;
    // Only the first fragment may become the WHERE; the later ones keep their " AND".
    together += together.empty() ? lead(c.fragment) : c.fragment;
  }
  // Fails if the builder writes the conditions in another order than the table, which the single
  // checks above can't notice.
  EXPECT_EQ(compose(all), head + together + tail);
}

// An untouched filter must give no WHERE at all. The patient statement has no condition of its
// own, hence the true at the end: the first criterion has to bring the WHERE.
TEST(PatientStatements, SelectTextPerCriterionAndInOrder) {
  PatientFilter start;
  InitPatientFilter(start);
  EXPECT_EQ(SelectPatientsSql(start, EscapePlain), "SELECT * FROM patients;");
  CheckCriteria<PatientFilter>(
      PatientCriteria(""), start, [](const PatientFilter& f) { return SelectPatientsSql(f, EscapePlain); },
      "SELECT * FROM patients", ";", true);
}

// CUR_STATUS is set before SEX here, yet SEX comes first in the text: the order is the builder's,
// not that of the assignments.
TEST(PatientStatements, StatusAndSexInTheirOrder) {
  PatientFilter f;
  InitPatientFilter(f);
  f.useCUR_STATUS = 1, f.CUR_STATUS = 3, f.useSEX = 1, f.SEX = 1;
  EXPECT_EQ(SelectPatientsSql(f, EscapePlain), "SELECT * FROM patients WHERE SEX = 1 AND CUR_STATUS = 3;");
}

// A record whose ID was never set leaves the ID column out; with ID 42 both the column and the
// value go to the front, and the rest stays the same, so the two checks share their strings.
TEST(PatientStatements, InsertWithAndWithoutID) {
  PatientRecord r;
  r.LNAME = "O'Brien", r.FNAME = "\"Q\"", r.MNAME = "a\\b";
  r.BDATE = {1960, 2, 3}, r.SEX = 1, r.DIAG = 4, r.DIAG_DESCR = "d", r.DIAG_DATE = {2010, 11, 12};
  r.COMMENT = "line\nnext", r.ST_DATE = {0, 0, 0}, r.CUR_STATUS = 2;
  // Values stand in double quotes, but single quotes are escaped as well, and a line break becomes
  // the two characters \n. Date parts are not padded here, and an all-zero date is written as
  // 0-0-0.
  const std::string values =
      "\"O\\'Brien\", \"\\\"Q\\\"\", \"a\\\\b\", \"1960-2-3\", 1, 4, \"d\", \"2010-11-12\", "
      "\"line\\nnext\", \"0-0-0\", 2);";
  const std::string columns =
      "LNAME, FNAME, MNAME, BDATE, SEX, DIAG, DIAG_DESCR, DIAG_DATE, COMMENT, ST_DATE, CUR_STATUS) VALUES (";
  EXPECT_EQ(InsertPatientSql(r, EscapePlain), "INSERT INTO patients (" + columns + values);
  r.ID = 42;
  EXPECT_EQ(InsertPatientSql(r, EscapePlain), "INSERT INTO patients (ID, " + columns + "42, " + values);
}

// Each name brings its own leading comma, giving ", RES0, RES1" up to RES199, so the list can
// follow RESPRES directly.
std::string ResultColumns() {
  std::string s;
  for (int i = 0; i < 200; ++i) s += ", RES" + std::to_string(i);
  return s;
}

TEST(AnalysisStatements, InsertCarriesEveryResult) {
  AnalysisRecord a;
  a.SID = 9, a.TYPE = 2, a.ADATE = {2012, 3, 5}, a.DESCR = "it's", a.EXTRADESCR = "\\", a.RESPRES = 1;
  std::string missing;
  // A result that was never set is still written, as this number and not as NULL, so the columns
  // and values stay equal in count.
  for (int i = 0; i < 200; ++i) missing += ", -172459.000000";
  const std::string head = "SID, TYPE, ADATE, DESCR, EXTRADESCR, RESPRES" + ResultColumns() + ") VALUES (";
  const std::string values = "9, 2, \"2012-3-5\", \"it\\'s\", \"\\\\\", 1";
  EXPECT_EQ(InsertAnalysisSql(a, EscapePlain), "INSERT INTO analysis (" + head + values + missing + ");");
  a.ID = 5;
  a.RES[0] = 0.1, a.RES[1] = 3e-7, a.RES[199] = -2e30;
  std::string sql = InsertAnalysisSql(a, EscapePlain);
  // 27 characters reach just into SID, which shows that ID is the first column and SID follows it.
  EXPECT_EQ(sql.substr(0, 27), "INSERT INTO analysis (ID, S");
  // 3e-7 keeps its exponent form, because six decimals would turn it into 0.000000.
  EXPECT_NE(sql.find(") VALUES (5, " + values + ", 0.100000, 3e-07, -172459.000000"), std::string::npos);
  // Large magnitudes are written exactly in fixed notation.
  EXPECT_TRUE(sql.ends_with(", -2000000000000000039769249677312.000000);")) << sql.substr(sql.size() - 60);
}

// Six decimals are used where they give back the same double, as for 0.1; 1.0 / 3.0 needs 16
// digits instead. Fixed notation stops at 65 digits, the most a MariaDB DECIMAL holds: 1e59 takes
// 59 digits plus 6 decimals, and 1e60 would need one more, so it is written with an exponent.
TEST(DoubleLiterals, ExactAndNeverClippedByTheServer) {
  struct Case {
    double v;
    std::string text;
  } cases[] = {
      {-172459.0, "-172459.000000"},
      {0.1, "0.100000"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e59, "99999999999999997168788049560464200849936328366177157906432.000000"},  // 65 digits
      {1e60, "1e+60"},
      {-1.7e308, "-1.7e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
  };
  for (const auto& c : cases) EXPECT_EQ(SqlDouble(c.v), c.text) << c.v;
  EXPECT_THROW(SqlDouble(std::numeric_limits<double>::infinity()), NonFiniteValue);
}

// One bad value among the 200 results is enough. The exception comes while the text is being
// built, so there is no statement that could be sent.
TEST(AnalysisStatements, NonFiniteResultIsNeverWritten) {
  AnalysisRecord a;
  a.RES[17] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(InsertAnalysisSql(a, EscapePlain), NonFiniteValue);
  SampleRecord s;
  s.RIN = -std::numeric_limits<double>::infinity();
  EXPECT_THROW(InsertSampleSql(s, EscapePlain), NonFiniteValue);
}

// The date 2012-4-31 is not in the calendar, yet it goes into the text unchanged: the builder
// formats dates and does not check them.
TEST(SampleStatements, InsertWithAndWithoutIDAndLocationUpdate) {
  SampleRecord s;
  s.TYPE = 1, s.SOURCETYPE = 2, s.SDATE = {2012, 4, 31}, s.RDATE = {1900, 1, 1}, s.RNAQ = 1.5;
  s.RIN = 7.25, s.LOCATION = 3, s.LOCDESCR = "\\Все\\A\\", s.DESCR = "x'y", s.SFORM = 4, s.PATID = 11;
  s.LOCTYPE = 5, s.STORDATE = {2013, 1, 2};
  const std::string columns =
      "TYPE, SOURCETYPE, SDATE, RDATE, RNAQ, RIN, LOCATION, LOCDESCR, DESCR, SFORM, PATID, LOCTYPE, "
      "STORDATE) VALUES (";
  const std::string values =
      "1, 2, \"2012-4-31\", \"1900-1-1\", 1.500000, 7.250000, 3, \"\\\\Все\\\\A\\\\\", \"x\\'y\", 4, 11, 5, "
      "\"2013-1-2\");";
  EXPECT_EQ(InsertSampleSql(s, EscapePlain), "INSERT INTO samples (" + columns + values);
  s.ID = 8;
  EXPECT_EQ(InsertSampleSql(s, EscapePlain), "INSERT INTO samples (ID, " + columns + "8, " + values);
  // The numbers are all different so that swapped arguments show up: after the description come ID
  // 8, LOCATION 3, LOCTYPE 5 and SFORM 4, whereas the text puts SFORM before LOCTYPE.
  EXPECT_EQ(UpdateSampleLocationSql("\\A\\'", 8, 3, 5, 4, {2013, 1, 2}, EscapePlain),
            "UPDATE samples SET LOCATION=3, LOCDESCR=\"\\\\A\\\\\\'\", SFORM=4, LOCTYPE=5, "
            "STORDATE='2013-1-2' WHERE ID=8;");
}

// The condition t1.ID = t1.ID holds for every sample and is there so that each criterion can be
// added with AND. The outer join keeps samples that have no analysis.
const char* kSamplesHead =
    "SELECT t1.*, t2.* FROM samples as t1 LEFT OUTER JOIN analysis as t2 on t1.ID=t2.SID WHERE t1.ID = "
    "t1.ID";

TEST(SampleStatements, SelectTextPerCriterionAndInOrder) {
  SampleFilter start;
  EXPECT_EQ(SelectSamplesSql(start, EscapePlain), std::string(kSamplesHead) + ";");
  auto cases = SampleCriteria("t1.");
  auto analysis = AnalysisCriteria();
  cases.insert(cases.end(), analysis.begin(), analysis.end());
  // Set only after the bare statement was checked. From here every case starts with the gate open,
  // so the sample cases also show that the gate alone adds no text.
  start.useAnalysis = 1;
  CheckCriteria<SampleFilter>(
      cases, start, [](const SampleFilter& f) { return SelectSamplesSql(f, EscapePlain); }, kSamplesHead,
      ";", false);
}

// All analysis criteria are switched on but useAnalysis is not, so the statement must stay the
// bare one.
TEST(SampleStatements, AnalysisGroupNeedsItsGate) {
  SampleFilter f;
  for (const auto& c : AnalysisCriteria()) c.set(f);
  EXPECT_EQ(SelectSamplesSql(f, EscapePlain), std::string(kSamplesHead) + ";");
}

// A bound counts only while its magnitude is below 1e30: 9.9e29 is written out, but 1e30, 2e30 and
// 1e300 are dropped, with either sign. NO_VALUE drops the bound on whichever side it stands.
TEST(SampleStatements, ResultBounds) {
  struct Case {
    double min, max;
    std::string fragment;
  } cases[] = {
      {0.0, 5.0, " AND t2.RES7 <= 5.000000"},  // 0.0 is no lower bound
      {-2e30, 2e30, ""},                        // a cleared filter bounds nothing
      {NO_VALUE, 1e30, ""},
      {-1e30, -1e30, ""},
      {-3.0, NO_VALUE, " AND t2.RES7 >= -3.000000"},
      {1e300, 1e300, ""},  // both missing-value marks
      {-0.5, 9.9e29,
       " AND t2.RES7 >= -0.500000 AND t2.RES7 <= 990000000000000022500528357376.000000"},
  };
  for (const auto& c : cases) {
    SampleFilter f;
    f.useAnalysis = 1, f.useRES = 1;
    // Only slot 7 changes; a stray condition from any of the other 199 would break the comparison.
    f.RESMin[7] = c.min, f.RESMax[7] = c.max;
    EXPECT_EQ(SelectSamplesSql(f, EscapePlain), kSamplesHead + c.fragment + ";")
        << c.min << " " << c.max;
  }
  SampleFilter f;
  f.useAnalysis = 1, f.useRES = 1;
  // NaN must not pass for a missing bound: dropping it silently would widen the search.
  f.RESMax[3] = std::nan("");
  EXPECT_THROW(SelectSamplesSql(f, EscapePlain), NonFiniteValue);
}

// Here samples are t2 and analyses t3, one further than in the sample statement. The comma binds
// more weakly than the JOIN, so the ON clause may name only t2 and t3; patients are tied to their
// samples in the WHERE, which leaves out patients without any.
const char* kCombinedHead =
    "SELECT t1.*, t2.*, t3.* from patients as t1, samples as t2 LEFT OUTER JOIN analysis AS t3 ON t2.ID = "
    "t3.SID WHERE t1.ID = t2.PATID";

TEST(CombinedStatement, TwentyThreeFragmentsInOrder) {
  PatientFilter pf;
  InitPatientFilter(pf);
  SampleFilter sf;
  // The analysis group takes no part, even with its gate open.
  sf.useAnalysis = 1;
  // These settings stay in sf, which is part of the start value below, so every later comparison
  // also proves that they add nothing.
  for (const auto& c : AnalysisCriteria()) c.set(sf);
  EXPECT_EQ(SelectCombinedSql(pf, sf, EscapePlain), std::string(kCombinedHead) + ";");

  // Both filters as one: patient fragments 1-10, then sample fragments 11-23.
  struct Both {
    PatientFilter p;
    SampleFilter s;
  };
  // CheckCriteria works on one filter type, so each setter is wrapped to reach its half of Both.
  // The wrapper holds a copy of the setter, because the list it comes from is gone after its loop.
  std::vector<Criterion<Both>> cases;
  for (auto& c : PatientCriteria("t1."))
    cases.push_back({c.name, [set = c.set](Both& b) { set(b.p); }, c.fragment});
  for (auto& c : SampleCriteria("t2."))
    cases.push_back({c.name, [set = c.set](Both& b) { set(b.s); }, c.fragment});
  CheckCriteria<Both>(
      cases, Both{pf, sf}, [](const Both& b) { return SelectCombinedSql(b.p, b.s, EscapePlain); },
      kCombinedHead, ";", false);
}

// What a MySQL server would refuse is never sent to it: MariaDB's session
// settings.
TEST(ServerFlavours, EachServerGetsOnlyWhatItKnows) {
  EXPECT_EQ(FlavourOfVersion("10.11.6-MariaDB-0+deb12u1"), ServerFlavour::MariaDB);
  EXPECT_EQ(FlavourOfVersion("8.0.36"), ServerFlavour::MySQL);
  // An unknown version counts as MySQL, which gets the settings that either server accepts.
  EXPECT_EQ(FlavourOfVersion(""), ServerFlavour::MySQL);

  auto joined = [](const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + "\n";
    return s;
  };
  const std::string maria = joined(SessionSetup(ServerFlavour::MariaDB));
  const std::string mysql = joined(SessionSetup(ServerFlavour::MySQL));
  EXPECT_NE(maria.find("NO_AUTO_CREATE_USER"), std::string::npos);
  // With DOTALL a dot also matches a line break, so the .* made from a * in a mask can run across
  // the lines of a text.
  EXPECT_NE(maria.find("default_regex_flags='DOTALL'"), std::string::npos);
  EXPECT_EQ(mysql.find("NO_AUTO_CREATE_USER"), std::string::npos);
  EXPECT_EQ(mysql.find("default_regex_flags"), std::string::npos);
  EXPECT_NE(mysql.find("STRICT_TRANS_TABLES"), std::string::npos);
}

// Account changes are calls of the account procedures; a password goes
// only as the server's native hash of it.
TEST(UserStatements, AccountCallsCarryOnlyTheHash) {
  // The native hash is a * and the upper-case hex of SHA-1 applied twice, 41 characters in all.
  // The second password is given as bytes, so the result does not hang on the encoding of the
  // source. An empty password gives an empty string, not the hash of one.
  struct Case { const char* password; const char* hash; } hashes[] = {
      {"password", "*2470C0C06DEE42FD1618BB99005ADCA2EC9D1E19"},
      {"\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c", "*2B4008693C6019E508538174461E05663F283D2E"},
      {"", ""},  // no password: refused by the procedures
  };
  for (const Case& c : hashes) EXPECT_EQ(NativePasswordHash(c.password), c.hash) << c.password;
  const std::string h = "*2470C0C06DEE42FD1618BB99005ADCA2EC9D1E19";
  // The names must arrive already escaped: o\'k goes into the call as it is. The first flag picks
  // the host, true for 'localhost' and false for '%', and the last one of CreateAccountSql is
  // written as 1 or 0. Renaming and syncing take no host.
  struct Call { std::string sql, expected; } calls[] = {
      {CreateAccountSql("o\\'k", false, h, false), "CALL kovra_create_account('o\\'k', '%', '" + h + "', 0);"},
      {CreateAccountSql("bob", true, h, true), "CALL kovra_create_account('bob', 'localhost', '" + h + "', 1);"},
      {SetPasswordSql("bob", true, h), "CALL kovra_set_password('bob', 'localhost', '" + h + "');"},
      {DropAccountSql("bob", false), "CALL kovra_drop_account('bob', '%');"},
      {RenameAccountsSql("bob", "rob"), "CALL kovra_rename_account('bob', 'rob');"},
      {SyncRightsSql("bob"), "CALL kovra_sync_rights('bob');"},
  };
  for (const Call& c : calls) EXPECT_EQ(c.sql, c.expected);
}

}  // namespace
}  // namespace kovra
