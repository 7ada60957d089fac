/*
 * Supplies test data and throwaway server objects, and prints records readably when an assertion
 * fails. The record makers fill fields with values that are hard to store, such as quotes,
 * backslashes, control bytes and extreme numbers, so a round trip through the statements shows a
 * lost or altered byte. Accounts and scratch databases are made through root under unique names.
 * The printers write nested analyses through the same function that prints a single one.
 */
#include "data_fixture.h"

#include "db/samples.h"

namespace kovra {
namespace {
// PrintToString quotes and escapes the text, so an empty string or a control byte stays visible in
// a failure message.
std::string Shown(const std::string& t) { return ::testing::PrintToString(t); }
std::string Shown(const DbDate& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}
}  // namespace

void PrintTo(const PatientRecord& r, std::ostream* os) {
  *os << "{ID " << r.ID << " " << Shown(r.LNAME) << " " << Shown(r.FNAME) << " " << Shown(r.MNAME) << " "
      << Shown(r.BDATE) << " SEX " << r.SEX << " DIAG " << r.DIAG << " " << Shown(r.DIAG_DESCR) << " "
      << Shown(r.DIAG_DATE) << " " << Shown(r.COMMENT) << " " << Shown(r.ST_DATE) << " ST " << r.CUR_STATUS
      << "}";
}

void PrintTo(const AnalysisRecord& r, std::ostream* os) {
  *os << "{ID " << r.ID << " SID " << r.SID << " TYPE " << r.TYPE << " " << Shown(r.ADATE) << " "
      << Shown(r.DESCR) << " " << Shown(r.EXTRADESCR) << " RESPRES " << r.RESPRES << " RES";
  // Seventeen significant digits tell any two doubles apart: 0.1 prints as 0.10000000000000001.
  // The setting stays on the stream afterwards.
  os->precision(17);
  for (double v : r.RES) *os << " " << v;
  *os << "}";
}

void PrintTo(const SampleRecord& r, std::ostream* os) {
  // Set here as well, because RNAQ and RIN are written before the first analysis sets it.
  os->precision(17);
  *os << "{ID " << r.ID << " TYPE " << r.TYPE << " SRC " << r.SOURCETYPE << " " << Shown(r.SDATE) << " "
      << Shown(r.RDATE) << " RNAQ " << r.RNAQ << " RIN " << r.RIN << " LOC " << r.LOCATION << " "
      << Shown(r.LOCDESCR) << " LOCTYPE " << r.LOCTYPE << " SFORM " << r.SFORM << " " << Shown(r.DESCR)
      << " PATID " << r.PATID << " " << Shown(r.STORDATE) << " analyses";
  for (const auto& a : r.analyses) *os << " ", PrintTo(a, os);
  *os << "}";
}
}  // namespace kovra

namespace kovra::test {

std::string AllBytes() {
  std::string s;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop.
  for (int b = 1; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

PatientRecord MakePatient(const std::string& lname) {
  PatientRecord p;
  p.LNAME = lname;
  p.FNAME = "Пётр";
  // The trailing backslash would swallow the closing quote of an SQL literal if it went out
  // unescaped.
  p.MNAME = "O'Neil \"Jr\" \\";
  p.BDATE = {1960, 2, 29};
  p.SEX = 1;
  p.DIAG = 4;
  p.DIAG_DESCR = AllBytes();
  p.DIAG_DATE = {2010, 11, 12};
  p.COMMENT = "карта №5\r\nвторая строка\x1A";
  p.ST_DATE = {2011, 1, 1};
  p.CUR_STATUS = 2;
  return p;
}

AnalysisRecord MakeAnalysis(int seed) {
  AnalysisRecord a;
  a.TYPE = seed % 5;
  // The day stays within 1 to 28, valid in February 2014: seed 1 gives the 2nd, seed 28 the 1st.
  a.ADATE = {2014, 2, 1 + seed % 28};
  a.DESCR = "анализ " + std::to_string(seed) + " 'q' \\";
  a.EXTRADESCR = AllBytes();
  a.RESPRES = seed % 2;
  // Every seventh result is missing. For seed 1, slot 7 is NO_VALUE and slot 8 is (8 - 100) * 1.25
  // + 1/3, about -114.67.
  for (int i = 0; i < kResultCount; ++i)
    a.RES[static_cast<size_t>(i)] = i % 7 == 0 ? NO_VALUE : (i - 100) * 1.25 + seed / 3.0;
  // Slots 1 to 5 are overwritten with values that expose rounding or range loss; slot 0 keeps
  // NO_VALUE.
  a.RES[1] = 0.1;
  a.RES[2] = 1.0 / 3.0;
  a.RES[3] = -1.7e308;
  a.RES[4] = 3e-300;
  a.RES[5] = -2e30;
  return a;
}

SampleRecord MakeSample(uint64_t patient, int analyses) {
  SampleRecord s;
  s.TYPE = 1;
  s.SOURCETYPE = 2;
  s.SDATE = {2012, 3, 5};
  s.RDATE = {2012, 3, 6};
  s.RNAQ = 12.345678901234;
  s.RIN = 7.25;
  s.LOCATION = 3;
  s.LOCDESCR = "\\Все\\Морозильник 1\\Полка 'A'\\";
  s.LOCTYPE = 5;
  s.SFORM = 4;
  s.DESCR = AllBytes();
  s.PATID = patient;
  s.STORDATE = {2013, 1, 2};
  // Seeds start at 1, so neighbouring analyses differ. SID is left for the caller or the insert to
  // settle.
  for (int i = 0; i < analyses; ++i) s.analyses.push_back(MakeAnalysis(i + 1));
  return s;
}

DbConnection ConnectWithGrants(const std::vector<std::string>& grants) {
  std::string name = UniqueName("acct");
  RootExec("CREATE USER '" + name + "'@'%' IDENTIFIED BY 'pw'");
  // Each grant is the text between GRANT and TO, privileges and object together.
  for (const auto& g : grants) RootExec("GRANT " + g + " TO '" + name + "'@'%'");
  DbConnection c;
  EXPECT_EQ(Connect(c, ParamsFor(name, "pw")), 0);
  return c;
}

ScratchDatabase::ScratchDatabase(const std::vector<std::string>& statements) : name_(UniqueName("scratch")) {
  RootExec("CREATE DATABASE " + name_ + " CHARACTER SET cp1251");
  // LIKE copies columns and indexes but neither rows nor triggers, so the tables start empty.
  for (const char* t : {"patients", "samples", "analysis"})
    RootExec("CREATE TABLE " + name_ + "." + t + " LIKE Kovra." + t);
  // The scratch database is selected on this connection, so statements can use bare table names. A
  // failing one is reported and the rest still run.
  DbConnection c = Connection();
  for (const auto& s : statements)
    if (mysql_query(c.get(), s.c_str()) != 0) ADD_FAILURE() << s << ": " << mysql_error(c.get());
}

ScratchDatabase::~ScratchDatabase() { RootExec("DROP DATABASE " + name_); }

DbConnection ScratchDatabase::Connection() const {
  DbConnection c = RootConnection();
  EXPECT_EQ(mysql_select_db(c.get(), name_.c_str()), 0);
  return c;
}

std::vector<SampleRecord> DataTest::SamplesOf(uint64_t sampleId) {
  SampleFilter f;
  f.useID = 1;
  f.ID = sampleId;
  std::vector<SampleRecord> found;
  int count = 0;
  // A failed expectation doesn't stop the function, so callers may get an empty vector.
  EXPECT_EQ(SelectSamples(f, admin(), found, count), 0);
  EXPECT_EQ(count, static_cast<int>(found.size()));
  return found;
}

}  // namespace kovra::test
