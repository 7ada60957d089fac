// The large reads over the binary protocol: the same records as over the
// text protocol, the same statement text, the same failures, and the text
// protocol whenever a statement cannot be read the binary way.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <functional>

#include "data_fixture.h"
#include "db/combined.h"
#include "db/dblog.h"
#include "db/patients.h"
#include "db/samples.h"

namespace kovra {
namespace {

using test::RootExec;
using test::RootQuery;

// Values a text round trip could bend: the missing-value marks, bounds
// of a cleared filter, extremes, 17 significant digits, denormals.
const double kDoubles[] = {NO_VALUE, -2e30, 2e30, 1e300, -1e300, 0.0, 0.1, 1.0 / 3.0, 0.1 + 0.2,
                           1.0000000000000002, 123456.78901234567, -9.8765432109876543e-200, DBL_MAX,
                           -DBL_MAX, DBL_MIN, 4.9406564584124654e-324, -1.7e308, 3e-300, 12.345678901234567};
// Generate picks from these with a literal % 5, so a date added here is never used until those
// moduli change too. The zero date and both ends of the year range sit next to a real leap day,
// 2012-02-29.
const DbDate kDates[] = {{0, 0, 0}, {1000, 1, 1}, {9999, 12, 31}, {2012, 2, 29}, {1900, 1, 1}};
// Indexed with a literal % 6 in Generate, so the length and those moduli must change together. As
// an unsigned number -1 becomes 4294967295 and INT32_MIN becomes 2147483648, both beyond the
// signed range.
const int32_t kCodes[] = {0, 1, 7, -1, INT32_MIN, INT32_MAX};  // written as unsigned 32-bit numbers

// Repeats the tail of the byte string that starts at seed % size, then cuts the result to n bytes.
// The offset stays below the size, so each round adds at least one byte and the loop ends.
// Different seeds give texts that start at different bytes.
std::string LongText(size_t n, int seed) {
  std::string s = test::AllBytes();
  std::string out;
  while (out.size() < n) out += s.substr(static_cast<size_t>(seed) % s.size());
  out.resize(n);
  return out;
}

// Texts around and far above the room a binary read starts with.
std::string Text(int seed, bool longOk) {
  // The seed picks the kind of text, and longOk picks its length. Seed 3 gives 65535 bytes with
  // longOk and 255 without; seed 10 gives the same lengths but starts at another byte. Callers
  // pass false for the three name columns.
  switch (seed % 7) {
    case 0: return "";
    case 1: return test::AllBytes();
    case 2: return "Иванов-Петров O'Neil \"Jr\" \\";
    case 3: return LongText(longOk ? 65535 : 255, seed);
    case 4: return LongText(longOk ? 300 : 200, seed);
    case 5: return LongText(longOk ? 5000 : 17, seed);
    default: return "карта №" + std::to_string(seed);
  }
}

// Patients with zero to three samples, samples with zero to three analyses;
// every column of every table takes each of the values above somewhere.
struct Generated {
  // In insertion order, which is also ascending ID order; the comparison with the stored records
  // is by position and relies on it.
  std::vector<PatientRecord> patients;
  std::vector<SampleRecord> samples;  // in ID order, analyses in ID order
};

// Inserts the records and returns the same values as the expected result. Everything derives from
// the loop counters, so each run stores the same data: 12 patients, 18 samples and 30 analyses.
Generated Generate(MYSQL* c) {
  Generated g;
  // The largest signed 64-bit value is 9223372036854775807, so the eighth analysis still fits it
  // and the ninth, ending in 808, does not. An ID read through a signed type would show from there
  // on.
  uint64_t sampleId = 100, analysisId = 9223372036854775800ull;  // above the signed range too
  for (int p = 0; p < 12; ++p) {
    PatientRecord patient;
    // IDs run 1, 1001, 2001 up to 10001, and the last patient gets the largest unsigned 64-bit
    // value. That patient has three samples, so PATID carries this value as well.
    patient.ID = p == 11 ? 18446744073709551615ull : 1 + static_cast<uint64_t>(p) * 1000;
    patient.LNAME = Text(p, false), patient.FNAME = Text(p + 1, false), patient.MNAME = Text(p + 2, false);
    patient.BDATE = kDates[p % 5], patient.DIAG_DATE = kDates[(p + 1) % 5], patient.ST_DATE = kDates[(p + 2) % 5];
    patient.SEX = kCodes[p % 6], patient.DIAG = kCodes[(p + 1) % 6], patient.CUR_STATUS = kCodes[(p + 2) % 6];
    patient.DIAG_DESCR = Text(p + 3, true), patient.COMMENT = Text(p + 4, true);
    // An EXPECT rather than an ASSERT, because gtest's fatal assertions can't be used in a
    // function that returns a value.
    EXPECT_EQ(InsertPatient(patient), 0);
    g.patients.push_back(patient);
    // Patients 0, 4 and 8 get no samples. The combined read must leave them out, which the first
    // test checks.
    for (int s = 0; s < p % 4; ++s) {
      // There are at most three samples per patient, so p * 4 + s differs for each sample. For p =
      // 2 and s = 1 the seed is 9: TYPE is kCodes[3], which is -1, SDATE is 1900-01-01 and RNAQ is
      // 1.0000000000000002.
      int seed = p * 4 + s;
      SampleRecord sample;
      sample.ID = sampleId++;
      sample.PATID = patient.ID;
      sample.TYPE = kCodes[seed % 6], sample.SOURCETYPE = kCodes[(seed + 1) % 6], sample.LOCATION = kCodes[(seed + 2) % 6];
      sample.LOCTYPE = kCodes[(seed + 3) % 6], sample.SFORM = kCodes[(seed + 4) % 6];
      sample.SDATE = kDates[seed % 5], sample.RDATE = kDates[(seed + 1) % 5], sample.STORDATE = kDates[(seed + 2) % 5];
      sample.RNAQ = kDoubles[seed % std::size(kDoubles)], sample.RIN = kDoubles[(seed + 5) % std::size(kDoubles)];
      sample.LOCDESCR = Text(seed, true), sample.DESCR = Text(seed + 3, true);
      // The count varies within one patient: the three samples of patient 3 get three, zero and
      // one analyses, so a sample without analyses stands between two that have some.
      for (int a = 0; a < (p + s) % 4; ++a) {
        AnalysisRecord analysis;
        // The counter runs on across samples and patients, so analyses are in ascending ID order
        // within each sample.
        analysis.ID = analysisId++;
        analysis.TYPE = kCodes[(seed + a) % 6], analysis.RESPRES = kCodes[(seed + a + 1) % 6];
        analysis.ADATE = kDates[(seed + a) % 5];
        analysis.DESCR = Text(seed + a, true), analysis.EXTRADESCR = Text(seed + a + 2, true);
        // Each result column starts one value further along the list than the one before it, and
        // the whole row shifts with seed + a, so a value read into the wrong column is likely to
        // show.
        for (size_t i = 0; i < analysis.RES.size(); ++i) analysis.RES[i] = kDoubles[(i + static_cast<size_t>(seed + a)) % std::size(kDoubles)];
        sample.analyses.push_back(analysis);
      }
      // The analyses are attached before this call because it stores them together with their
      // sample.
      EXPECT_EQ(InsertSample(sample, c, 1), 0);
      g.samples.push_back(sample);
    }
  }
  return g;
}

// Field by field, every double bit for bit; a text that differs is shown by
// its length and first differing byte.
void Same(double a, double b, const std::string& what) {
  // Comparing with == would take 0.0 and -0.0 as equal and would fail on two identical NaNs;
  // comparing the bits does neither.
  EXPECT_EQ(std::bit_cast<uint64_t>(a), std::bit_cast<uint64_t>(b)) << what << ": " << a << " " << b;
}
void Same(const std::string& a, const std::string& b, const std::string& what) {
  if (a == b) return;
  // The form with four iterators stops at the end of the shorter text. When one text is a prefix
  // of the other, the reported position is the shorter length.
  size_t i = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
  ADD_FAILURE() << what << ": lengths " << a.size() << " and " << b.size() << ", first difference at " << i;
}
// Takes IDs, codes and dates. For doubles and strings the plain overloads above win, since a
// non-template is preferred on an equal match.
template <typename T>
void Same(const T& a, const T& b, const std::string& what) {
  EXPECT_EQ(a, b) << what;
}

void ExpectSame(const PatientRecord& a, const PatientRecord& b, const std::string& at) {
  Same(a.ID, b.ID, at + "ID"), Same(a.LNAME, b.LNAME, at + "LNAME"), Same(a.FNAME, b.FNAME, at + "FNAME");
  Same(a.MNAME, b.MNAME, at + "MNAME"), Same(a.BDATE, b.BDATE, at + "BDATE"), Same(a.SEX, b.SEX, at + "SEX");
  Same(a.DIAG, b.DIAG, at + "DIAG"), Same(a.DIAG_DESCR, b.DIAG_DESCR, at + "DIAG_DESCR");
  Same(a.DIAG_DATE, b.DIAG_DATE, at + "DIAG_DATE"), Same(a.COMMENT, b.COMMENT, at + "COMMENT");
  Same(a.ST_DATE, b.ST_DATE, at + "ST_DATE"), Same(a.CUR_STATUS, b.CUR_STATUS, at + "CUR_STATUS");
}

// The results go through the double overload of Same, so they too are compared by bits.
void ExpectSame(const AnalysisRecord& a, const AnalysisRecord& b, const std::string& at) {
  Same(a.ID, b.ID, at + "ID"), Same(a.SID, b.SID, at + "SID"), Same(a.TYPE, b.TYPE, at + "TYPE");
  Same(a.ADATE, b.ADATE, at + "ADATE"), Same(a.DESCR, b.DESCR, at + "DESCR");
  Same(a.EXTRADESCR, b.EXTRADESCR, at + "EXTRADESCR"), Same(a.RESPRES, b.RESPRES, at + "RESPRES");
  for (size_t i = 0; i < kResultCount; ++i) Same(a.RES[i], b.RES[i], at + "RES" + std::to_string(i));
}

void ExpectSame(const SampleRecord& a, const SampleRecord& b, const std::string& at) {
  Same(a.ID, b.ID, at + "ID"), Same(a.TYPE, b.TYPE, at + "TYPE"), Same(a.SOURCETYPE, b.SOURCETYPE, at + "SOURCETYPE");
  Same(a.SDATE, b.SDATE, at + "SDATE"), Same(a.RDATE, b.RDATE, at + "RDATE"), Same(a.RNAQ, b.RNAQ, at + "RNAQ");
  Same(a.RIN, b.RIN, at + "RIN"), Same(a.LOCATION, b.LOCATION, at + "LOCATION");
  Same(a.LOCDESCR, b.LOCDESCR, at + "LOCDESCR"), Same(a.LOCTYPE, b.LOCTYPE, at + "LOCTYPE");
  Same(a.SFORM, b.SFORM, at + "SFORM"), Same(a.DESCR, b.DESCR, at + "DESCR"), Same(a.PATID, b.PATID, at + "PATID");
  Same(a.STORDATE, b.STORDATE, at + "STORDATE");
  // A fatal assertion leaves this function only, so the loop below can't index past the shorter
  // list, while the caller goes on to the next sample.
  ASSERT_EQ(a.analyses.size(), b.analyses.size()) << at << "analyses";
  for (size_t k = 0; k < a.analyses.size(); ++k)
    ExpectSame(a.analyses[k], b.analyses[k], at + "analysis " + std::to_string(k) + " ");
}

// The record overloads must stay above this template. They live in an unnamed namespace, which
// argument-dependent lookup doesn't search for the record types, so only those declared earlier
// are found.
template <typename Record>
void ExpectSame(const std::vector<Record>& a, const std::vector<Record>& b, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); ++i) ExpectSame(a[i], b[i], std::string(what) + " " + std::to_string(i) + " ");
}

// Runs the large reads over a chosen protocol and, through the general log, shows what the server
// received for them.
class BinaryProtocol : public test::DataTest {
 protected:
  // IDs at the top of the range leave the tables' counters there: the next
  // tests insert with new IDs again.
  void TearDown() override {
    // The tables are reset before the counters because the server won't set AUTO_INCREMENT below
    // the highest ID still stored.
    test::ResetTables();
    for (const char* t : {"patients", "samples", "analysis"}) RootExec(std::string("ALTER TABLE Kovra.") + t + " AUTO_INCREMENT = 1");
    test::DataTest::TearDown();
  }

  // The records of the three large reads over one protocol.
  struct Read {
    std::vector<PatientRecord> combinedPatients, patients;
    std::vector<SampleRecord> combinedSamples, samples, bounded;
  };

  // Sends four statements: the combined read, the samples without and with bounds, and the
  // patients. A later test counts these four in the log, so adding a read here changes that
  // number. The row counter is set back to 0 before each reuse.
  Read ReadAll(MYSQL* c, Protocol protocol) {
    Read r;
    PatientFilter pf;
    InitPatientFilter(pf);
    SampleFilter none, bounds;
    bounds.useAnalysis = bounds.useRES = 1;
    // A lower bound on result 0 alone and an upper bound on result 1 alone. The generated values
    // lie on both sides: -2e30 is below the first and 2e30 above the second.
    bounds.RESMin[0] = -1e29, bounds.RESMax[1] = 1e29;
    int n = 0, m = 0;
    EXPECT_EQ(SelectCombined(c, pf, none, r.combinedSamples, n, r.combinedPatients, m, protocol), 0);
    n = 0;
    EXPECT_EQ(SelectSamples(none, c, r.samples, n, protocol), 0);
    n = 0;
    EXPECT_EQ(SelectSamples(bounds, c, r.bounded, n, protocol), 0);
    n = 0;
    EXPECT_EQ(SelectPatients(pf, c, r.patients, n, protocol), 0);
    return r;
  }

  // Command and statement text of what this connection sent, from the
  // server's general log.
  std::vector<std::pair<std::string, std::string>> Logged(MYSQL* c, const std::function<void()>& run) {
    // With output set to TABLE the log lands in mysql.general_log, where it can be selected by
    // connection.
    RootExec("SET GLOBAL log_output = 'TABLE', general_log = 1");
    run();
    // Closing a statement has no answer: a round trip on the same connection
    // makes sure the server has seen the close before the log is turned off.
    EXPECT_EQ(mysql_ping(c), 0);
    RootExec("SET GLOBAL general_log = 0");
    std::vector<std::pair<std::string, std::string>> out;
    // The thread ID keeps out statements of other connections, and the Ping filter drops the round
    // trip made above.
    for (const auto& line : RootQuery("SELECT command_type, argument FROM mysql.general_log WHERE thread_id = " +
                                      std::to_string(mysql_thread_id(c)) +
                                      " AND command_type <> 'Ping' ORDER BY event_time")) {
      // Splits at the first tab only, so a tab inside the statement text stays in the argument. A
      // close has no argument and gives an empty second part.
      size_t tab = line.find('\t');
      out.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    // Without this, a second call on the same connection would also return the entries of the
    // first.
    RootExec("TRUNCATE mysql.general_log");
    return out;
  }
};

TEST_F(BinaryProtocol, SameRecordsOverBothProtocolsBitForBit) {
  Generated g = Generate(admin());
  Read text = ReadAll(admin(), Protocol::Text), binary = ReadAll(admin(), Protocol::Binary);
  // These comparisons come before the sort below, so they also require both protocols to deliver
  // the rows and analyses in the same order.
  ExpectSame(binary.patients, text.patients, "patient");
  ExpectSame(binary.combinedPatients, text.combinedPatients, "combined patient");
  ExpectSame(binary.combinedSamples, text.combinedSamples, "combined sample");
  ExpectSame(binary.samples, text.samples, "sample");
  ExpectSame(binary.bounded, text.bounded, "bounded sample");
  // And both are what was stored (the statements leave the order of one
  // sample's analyses to the server).
  for (auto* read : {&binary.combinedSamples, &binary.samples})
    for (auto& s : *read)
      std::sort(s.analyses.begin(), s.analyses.end(), [](auto& a, auto& b) { return a.ID < b.ID; });
  // The combined read returns patients that have at least one sample: 9 of the 12 generated.
  std::vector<PatientRecord> withSamples;
  for (const auto& p : g.patients)
    if (std::any_of(g.samples.begin(), g.samples.end(), [&](const SampleRecord& s) { return s.PATID == p.ID; }))
      withSamples.push_back(p);
  ExpectSame(binary.patients, g.patients, "stored patient");
  ExpectSame(binary.combinedPatients, withSamples, "stored combined patient");
  ExpectSame(binary.combinedSamples, g.samples, "stored combined sample");
  ExpectSame(binary.samples, g.samples, "stored sample");
  // Shows that the bounds kept some samples and dropped others; otherwise the comparison of the
  // bounded reads could pass on two empty lists or on an idle filter.
  EXPECT_FALSE(binary.bounded.empty());
  EXPECT_LT(binary.bounded.size(), g.samples.size());
  EXPECT_TRUE(capture->LogLines().empty());
}

TEST_F(BinaryProtocol, ServerSeesAPrepareAndAnExecuteOfTheSameText) {
  PatientRecord p = test::MakePatient("Log");
  ASSERT_EQ(InsertPatient(p), 0);
  PatientFilter pf;
  InitPatientFilter(pf);
  pf.useNames = 1, pf.LNAMEMask = "L*";
  SampleFilter sf;
  // The quote inside the mask has to be escaped, so the logged text also covers escaping.
  sf.useDESCR = 1, sf.DESCRMask = "*'*";
  // Taken from the connection that runs the reads, so the texts built here are escaped the same
  // way as those sent.
  Escape esc = EscapeOn(admin());
  // In the order of the calls below; the log is compared entry by entry.
  std::vector<std::string> texts = {SelectCombinedSql(pf, sf, esc), SelectSamplesSql(sf, esc), SelectPatientsSql(pf, esc)};
  for (auto& t : texts) t.pop_back();  // the server logs a statement without its closing semicolon
  for (Protocol protocol : {Protocol::Binary, Protocol::Text}) {
    auto logged = Logged(admin(), [&] {
      std::vector<SampleRecord> s;
      std::vector<PatientRecord> ps;
      int n = 0, m = 0;
      EXPECT_EQ(SelectCombined(admin(), pf, sf, s, n, ps, m, protocol), 0);
      n = 0;
      EXPECT_EQ(SelectSamples(sf, admin(), s, n, protocol), 0);
      n = 0;
      EXPECT_EQ(SelectPatients(pf, admin(), ps, n, protocol), 0);
      // The count of the last read, the patients: the mask L* finds the one inserted above.
      EXPECT_EQ(n, 1);
    });
    std::vector<std::pair<std::string, std::string>> expected;
    // Over the binary protocol each statement leaves three entries and is closed before the next
    // is prepared, nine in all; over the text protocol there are three Query entries.
    for (const auto& t : texts)
      if (protocol == Protocol::Binary) expected.insert(expected.end(), {{"Prepare", t}, {"Execute", t}, {"Close stmt", ""}});
      else expected.emplace_back("Query", t);
    EXPECT_EQ(logged, expected);
  }
}

TEST_F(BinaryProtocol, StatementsThatCannotBePreparedRunAsText) {
  Generated g = Generate(admin());
  // The reference is read before the limit changes.
  Read text = ReadAll(admin(), Protocol::Text);
  std::string limit = RootQuery("SELECT @@max_prepared_stmt_count").at(0);
  RootExec("SET GLOBAL max_prepared_stmt_count = 0");  // every prepare is refused
  Read binary;
  auto logged = Logged(admin(), [&] { binary = ReadAll(admin(), Protocol::Binary); });
  // The limit is global to the server, so it is put back before the checks.
  RootExec("SET GLOBAL max_prepared_stmt_count = " + limit);
  ExpectSame(binary.combinedSamples, text.combinedSamples, "combined sample");
  ExpectSame(binary.bounded, text.bounded, "bounded sample");
  ExpectSame(binary.patients, text.patients, "patient");
  ExpectSame(binary.patients, g.patients, "stored patient");
  // One Query for each of the four statements in ReadAll: each falls back once and isn't sent
  // twice.
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [](auto& l) { return l.first == "Query"; }), 4);
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [](auto& l) { return l.first == "Execute"; }), 0);
  // Falling back to text is not a failure and leaves no log line.
  EXPECT_TRUE(capture->LogLines().empty());
}

TEST_F(BinaryProtocol, ColumnsOfOtherTypesAreReadAsText) {
  // What the decoders read from texts (a code in a text column, a decimal
  // or a float) never goes into typed buffers: the text protocol reads it.
  test::ScratchDatabase db({"ALTER TABLE patients MODIFY SEX VARCHAR(20), MODIFY BDATE DATETIME",
                            "ALTER TABLE samples MODIFY RNAQ DECIMAL(30,10), MODIFY RIN FLOAT",
                            "ALTER TABLE analysis MODIFY RES7 FLOAT, MODIFY RESPRES DOUBLE",
                            "INSERT INTO patients (ID, SEX, BDATE) VALUES (1, ' 12abc', '2012-03-05 10:11:12')",
                            "INSERT INTO samples (ID, PATID, RNAQ, RIN) VALUES (5, 1, 12.3456789012, 0.1)",
                            "INSERT INTO analysis (ID, SID, RES7, RESPRES) VALUES (9, 5, 0.3, 1.5)"});
  DbConnection c = db.Connection();
  Read text = ReadAll(c.get(), Protocol::Text), binary = ReadAll(c.get(), Protocol::Binary);
  ExpectSame(binary.patients, text.patients, "patient");
  ExpectSame(binary.combinedPatients, text.combinedPatients, "combined patient");
  ExpectSame(binary.combinedSamples, text.combinedSamples, "combined sample");
  ExpectSame(binary.samples, text.samples, "sample");
  ASSERT_EQ(binary.patients.size(), 1u);
  // The leading space is skipped and reading stops at the first letter, so ' 12abc' gives 12.
  EXPECT_EQ(binary.patients[0].SEX, 12);
  EXPECT_EQ(binary.patients[0].BDATE, (DbDate{2012, 3, 5}));
  ASSERT_EQ(binary.samples.size(), 1u);
  // A 4-byte float 0.1 widened to double would be 0.10000000149011612. Equality with 0.1 holds
  // because the value was parsed from its text. RES7 with 0.3 checks the same.
  EXPECT_EQ(binary.samples[0].RIN, 0.1);
  EXPECT_EQ(binary.samples[0].analyses.at(0).RES[7], 0.3);
  // The text 1.5 read as a whole number stops at the point and gives 1, with no rounding to 2.
  EXPECT_EQ(binary.samples[0].analyses.at(0).RESPRES, 1);
}

// Every way a large read fails gives the same result and log lines over both
// protocols.
TEST_F(BinaryProtocol, FailuresAreTheSameOverBothProtocols) {
  test::ScratchDatabase otherColumns({"ALTER TABLE patients ADD COLUMN EXTRA INT", "ALTER TABLE samples ADD COLUMN EXTRA INT",
                                      "INSERT INTO patients (ID) VALUES (1)", "INSERT INTO samples (ID, PATID) VALUES (1, 1)"});
  Generate(admin());  // rows enough for a read beyond a limit of one row
  std::string refused = test::UniqueName("refused");
  RootExec("CREATE USER '" + refused + "'@'%' IDENTIFIED BY 'pw'");
  // A right on one table lets the account into the database but gives it no SELECT on the tables
  // being read.
  RootExec("GRANT INSERT ON Kovra.users TO '" + refused + "'@'%'");
  struct Case {
    const char* name;
    std::function<DbConnection()> connect;
    const char* mask;
  } cases[] = {
      {"refused", [&] { DbConnection c; EXPECT_EQ(Connect(c, test::ParamsFor(refused, "pw")), 0); return c; }, "*"},
      {"other columns", [&] { return otherColumns.Connection(); }, "*"},
      {"join size limit", [] {
         DbConnection c;
         EXPECT_EQ(Connect(c, test::AdminParams()), 0);
         EXPECT_EQ(mysql_query(c.get(), "SET SESSION max_join_size=1"), 0);
         return c;
       }, "*"},
      {"killed", [] {
         DbConnection c;
         EXPECT_EQ(Connect(c, test::AdminParams()), 0);
         RootExec("KILL " + std::to_string(mysql_thread_id(c.get())));
         return c;
       }, "*"},
  };
  using Select = std::function<int(MYSQL*, const PatientFilter&, Protocol)>;
  // Gives the three reads one signature. Their records are thrown away, since only the return code
  // and the log lines are compared.
  const std::pair<const char*, Select> selects[] = {
      {"combined", [](MYSQL* c, const PatientFilter& pf, Protocol pr) {
         std::vector<SampleRecord> s;
         std::vector<PatientRecord> ps;
         int n = 0, m = 0;
         return SelectCombined(c, pf, SampleFilter{}, s, n, ps, m, pr);
       }},
      {"samples", [](MYSQL* c, const PatientFilter& pf, Protocol pr) {
         SampleFilter f;
         // The sample filter has no name mask, so the case's mask goes to the description.
         f.useDESCR = 1, f.DESCRMask = pf.LNAMEMask;
         std::vector<SampleRecord> s;
         int n = 0;
         return SelectSamples(f, c, s, n, pr);
       }},
      {"patients", [](MYSQL* c, const PatientFilter& pf, Protocol pr) {
         std::vector<PatientRecord> ps;
         int n = 0;
         return SelectPatients(pf, c, ps, n, pr);
       }},
  };
  for (const auto& k : cases)
    for (const auto& [name, select] : selects) {
      PatientFilter pf;
      InitPatientFilter(pf);
      pf.useNames = 1, pf.LNAMEMask = k.mask;
      std::vector<std::pair<int, std::vector<std::string>>> outcomes;
      for (Protocol protocol : {Protocol::Text, Protocol::Binary}) {
        // Each run gets a fresh connection: a killed one can't serve the second protocol, and
        // nothing from the text run carries over.
        DbConnection c = k.connect();
        // Cleared after connecting, so the lines compared come from the read alone.
        capture->ClearLog();
        int rc = select(c.get(), pf, protocol);
        outcomes.emplace_back(rc, capture->LogLines());
      }
      // Two reads that both succeed would also compare equal, so the text run must first be seen
      // to fail and to log something.
      EXPECT_NE(outcomes[0].first, 0) << k.name << " " << name;
      EXPECT_FALSE(outcomes[0].second.empty()) << k.name << " " << name;
      EXPECT_EQ(outcomes[1], outcomes[0]) << k.name << " " << name;
    }
}

// The executor itself, on a result far larger than the socket buffers. The
// server's sequence tables need a right on the whole database, which no
// account of the program has: an account of the test's own reads them.
class BinaryRead : public test::DataTest {
 protected:
  // About 100 MB of rows, so the server is still sending when the callback sees the first one.
  const std::string sql = "SELECT seq, REPEAT('x', 1000) FROM seq_1_to_100000;";
  // One kind per selected column, in the order of the select list.
  const ColumnKind columns[2] = {ColumnKind::Integer, ColumnKind::Text};
};

TEST_F(BinaryRead, ConnectionLostWhileRowsStream) {
  DbConnection c = test::ConnectWithGrants({"SELECT ON Kovra.*"});
  int rows = 0;
  // The callback kills its own connection from another one at the first row. Rows already on the
  // way may still arrive, so the test only requires fewer than 100000.
  int rc = SelectEach(c.get(), sql, "Failed to select samples", columns, [&](const Row&) {
    if (rows++ == 0) RootExec("KILL " + std::to_string(mysql_thread_id(c.get())));
    return 0;
  });
  EXPECT_EQ(rc, -1);
  EXPECT_LT(rows, 100000);
  auto lines = capture->LogLines();
  ASSERT_EQ(lines.size(), 2u);
  // The statement itself was accepted, so the message passed to SelectEach is not the one logged;
  // the loss is reported as a failure while fetching.
  EXPECT_EQ(lines[0], "Failed to extract results");
  // The client's wording depends on where the loss is noticed; leaving out the first letter
  // matches both "Server" and "server".
  EXPECT_TRUE(lines[1].find("erver") != std::string::npos || lines[1].find("TLS/SSL") != std::string::npos) << lines[1];
}

TEST_F(BinaryRead, StoppingEarlyLeavesTheConnectionUsable) {
  DbConnection reader = test::ConnectWithGrants({"SELECT ON Kovra.*"});
  int rows = 0;
  // A nonzero value from the callback ends the read and becomes its result: the third row returns
  // 7, and no fourth row is delivered.
  EXPECT_EQ(SelectEach(reader.get(), sql, "x", columns, [&](const Row& row) {
              EXPECT_EQ(row.Text(1), std::string(1000, 'x'));
              return ++rows == 3 ? 7 : 0;
            }),
            7);
  EXPECT_EQ(rows, 3);
  int64_t sum = 0;
  // The server connection takes a new statement only once the rest of the previous result is out
  // of the way, so this read shows that stopping early cleared it. The span covers one column kind
  // because one column is selected, and the comma makes the callback return 0.
  EXPECT_EQ(SelectEach(reader.get(), "SELECT seq FROM seq_1_to_10;", "x", std::span(columns, 1),
                       [&](const Row& row) { return sum += row.Int(0), 0; }),
            0);
  EXPECT_EQ(sum, 55);
  EXPECT_TRUE(capture->LogLines().empty());
}

}  // namespace
}  // namespace kovra
