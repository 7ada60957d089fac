// The large reads leave the order of their rows to the server and order the
// records themselves. Every search criterion gives exactly the records the
// statement with the server's ORDER BY gives, on tables whose rows were
// written out of ID order, partly deleted and rebuilt: InnoDB's, which scan
// in ID order anyway, and MyISAM's and Aria's, which scan in the order rows
// were stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "data_fixture.h"
#include "db/combined.h"
#include "db/patients.h"
#include "db/samples.h"
#include "search_criteria.h"

namespace kovra {
namespace {

constexpr uint64_t kTopId = 18446744073709551615ull;

// Values that each criterion of the table picks some of.
PatientRecord OrderPatient(int p, uint64_t id) {
  PatientRecord r;
  r.ID = id;
  r.LNAME = p % 3 == 0 ? Cp("Иванов") : "Petrov";
  r.FNAME = p % 2 ? "O'Nx" : "Olga";
  r.MNAME = p % 4 < 2 ? "a\\b.[c]d" : "ab";
  r.BDATE = p % 3 ? DbDate{1960 + p, 1, 1} : DbDate{2005, 1, 1};
  r.SEX = p % 2;
  r.DIAG = p % 8;
  r.DIAG_DESCR = p % 3 == 1 ? "say \"x\" now" : "plain";
  r.DIAG_DATE = p % 2 ? DbDate{1999, 5, 5} : DbDate{2005, 5, 5};
  r.COMMENT = p % 5 == 0 ? "%_\\" : "c";
  r.ST_DATE = p % 3 == 0 ? DbDate{r.DIAG_DATE.year, 7, 5} : r.DIAG_DATE;
  r.CUR_STATUS = p % 4;
  return r;
}

SampleRecord OrderSample(int k, uint64_t id, uint64_t patient) {
  SampleRecord s;
  s.ID = id, s.PATID = patient;
  s.TYPE = k % 3, s.SOURCETYPE = k % 6, s.LOCATION = k % 5, s.SFORM = k % 9, s.LOCTYPE = k % 7;
  s.SDATE = k % 2 ? DbDate{2011, 1, 1} : DbDate{2013, 1, 1};
  s.RDATE = k % 3 ? DbDate{2012, 1, 1} : DbDate{2014, 1, 1};
  s.STORDATE = k % 2 ? DbDate{2014, 1, 1} : DbDate{2015, 1, 1};
  s.RNAQ = k * 0.1, s.RIN = k % 14 - 2;
  s.LOCDESCR = k % 3 == 0 ? "\\Все\\A" + std::to_string(k) : "shelf";
  s.DESCR = k % 4 == 1 ? "O'Nx" : "desc";
  return s;
}

AnalysisRecord OrderAnalysis(int g, uint64_t id) {
  AnalysisRecord a;
  a.ID = id;
  a.TYPE = g % 4, a.RESPRES = g % 2;
  a.ADATE = g % 2 ? DbDate{2010, 6, 1} : DbDate{2012, 6, 1};
  a.DESCR = g % 3 == 0 ? "a\\b.[c]z" : "n";
  a.EXTRADESCR = g % 2 ? "x" : "xy";
  a.RES[0] = (g % 4) * 0.75, a.RES[199] = (g % 5) * 0.6, a.RES[g % 200] = g;
  return a;
}

// Each storage of the tables in a database of its own.
const std::vector<std::pair<const char*, std::vector<std::string>>> kStorages = {
    {"InnoDB", {}},
    {"MyISAM",
     {"ALTER TABLE patients ENGINE=MyISAM", "ALTER TABLE samples ENGINE=MyISAM", "ALTER TABLE analysis ENGINE=MyISAM"}},
    {"Aria",
     {"ALTER TABLE patients ENGINE=Aria", "ALTER TABLE samples ENGINE=Aria", "ALTER TABLE analysis ENGINE=Aria"}},
};

class ClientOrder : public test::DataTest {
 protected:
  static void Exec(MYSQL* c, const std::string& sql) {
    ASSERT_EQ(mysql_query(c, sql.c_str()), 0) << sql << ": " << mysql_error(c);
    do {
      if (MYSQL_RES* r = mysql_store_result(c)) mysql_free_result(r);
    } while (mysql_next_result(c) == 0);
  }

  // Patients written in falling ID order, samples whose IDs run against
  // their patients', analyses whose IDs alternate between samples; then
  // rows deleted here and there, new ones in their room, and the tables
  // rebuilt.
  void Store(const test::ScratchDatabase& db) {
    UseConnection(db.Connection());
    c_ = db.Connection();
    MYSQL* c = c_.get();
    std::vector<SampleRecord> samples;
    for (int p = 29; p >= 0; --p) {
      PatientRecord patient = OrderPatient(p, p == 13 ? kTopId : 1000 + static_cast<uint64_t>(p) * 10);
      ASSERT_EQ(InsertPatient(patient), 0);
      for (int s = 0; s < p % 4; ++s) {
        const int k = static_cast<int>(samples.size());
        const uint64_t id = k == 5 ? 77 : static_cast<uint64_t>(k * 37 % 101 + 100);
        samples.push_back(OrderSample(k, id, patient.ID));
      }
    }
    uint64_t analysisId = 9000;
    for (int round = 0, g = 0; round < 4; ++round)
      for (size_t k = 0; k < samples.size(); ++k)
        if (static_cast<int>(k % 5) > round) samples[k].analyses.push_back(OrderAnalysis(g++, analysisId--));
    const size_t late = samples.size() / 3;  // stored after the deletions
    for (size_t k = samples.size(); k-- > late;) ASSERT_EQ(InsertSample(samples[k], c, 1), 0);
    Exec(c, "DELETE FROM analysis WHERE ID % 7 = 0");
    Exec(c, "DELETE FROM samples WHERE ID % 11 = 0");
    Exec(c, "DELETE FROM patients WHERE ID = 1120");
    for (size_t k = 0; k < late; ++k) ASSERT_EQ(InsertSample(samples[k], c, 1), 0);
    Exec(c, "DELETE FROM samples WHERE ID % 13 = 0");
    for (const char* t : {"patients", "samples", "analysis"}) Exec(c, std::string("OPTIMIZE TABLE ") + t);
  }
  DbConnection c_;

  // The statement as sent, with the server's ORDER BY put back.
  static std::string Ordered(std::string sql, const char* order) {
    sql.pop_back();
    return sql + order + ";";
  }

  // Records decoded in arrival order, as rows that come ordered allow;
  // that ORDER BY leaves the order of one sample's analyses open.
  std::vector<SampleRecord> ReferenceSamples(const std::string& sql, Protocol protocol) {
    static const auto columns = JoinedColumnKinds({SampleColumnKinds(), AnalysisColumnKinds()});
    std::vector<SampleRecord> out;
    EXPECT_EQ(SelectEach(
                  c_.get(), sql, "x", columns, [&](const Row& row) { return DecodeSampleRow(out, row, 0); }, protocol),
              0);
    SortAnalyses(out);
    return out;
  }

  void ReferenceCombined(const std::string& sql, Protocol protocol, std::vector<PatientRecord>& patients,
                         std::vector<SampleRecord>& samples) {
    static const auto columns = JoinedColumnKinds({PatientColumnKinds(), SampleColumnKinds(), AnalysisColumnKinds()});
    EXPECT_EQ(SelectEach(
                  c_.get(), sql, "x", columns,
                  [&](const Row& row) {
                    if (patients.empty() || patients.back().ID != row.Id(0))
                      if (int rc = DecodePatientRow(row, patients.emplace_back()); rc != 0) return rc;
                    return DecodeSampleRow(samples, row, 12);
                  },
                  protocol),
              0);
    SortAnalyses(samples);
  }

  static void SortAnalyses(std::vector<SampleRecord>& samples) {
    for (auto& s : samples)
      std::sort(s.analyses.begin(), s.analyses.end(), [](auto& a, auto& b) { return a.ID < b.ID; });
  }

  // The (patient, sample, analysis) IDs of the rows as the server sends them
  // without an ORDER BY; whether they came in another order than the
  // records are given in.
  bool CameOutOfOrder(const std::string& sql, int sampleColumn) {
    const auto columns = sampleColumn
                             ? JoinedColumnKinds({PatientColumnKinds(), SampleColumnKinds(), AnalysisColumnKinds()})
                             : JoinedColumnKinds({SampleColumnKinds(), AnalysisColumnKinds()});
    std::vector<std::pair<uint64_t, uint64_t>> seen;  // (patient, sample) of each row
    bool interleaved = false;                         // a sample's rows apart from each other
    EXPECT_EQ(
        SelectEach(c_.get(), sql, "x", columns,
                   [&](const Row& row) {
                     const auto key = std::make_pair(sampleColumn ? row.Id(0) : 0, row.Id(sampleColumn));
                     if (!seen.empty() && seen.back() != key && std::find(seen.begin(), seen.end(), key) != seen.end())
                       interleaved = true;
                     seen.push_back(key);
                     return 0;
                   }),
        0);
    return interleaved || !std::is_sorted(seen.begin(), seen.end());
  }
};

TEST_F(ClientOrder, SamplesReadGivesTheOrderedStatementsRecords) {
  std::vector<test::Criterion<SampleFilter>> cases = {{"none", [](SampleFilter&) {}, ""}};
  for (auto& c : test::SampleCriteria("t1.")) cases.push_back(c);
  for (auto& c : test::AnalysisCriteria())
    cases.push_back({c.name, [set = c.set](SampleFilter& f) { f.useAnalysis = 1, set(f); }, ""});
  const auto each = cases;
  cases.push_back({"all",
                   [each](SampleFilter& f) {
                     for (auto& c : each) c.set(f);
                   },
                   ""});
  int outOfOrder = 0, found = 0;
  for (const auto& [storage, change] : kStorages) {
    SCOPED_TRACE(storage);
    test::ScratchDatabase db(change);
    Store(db);
    for (const auto& c : cases) {
      SampleFilter f;
      c.set(f);
      const std::string sent = SelectSamplesSql(f, EscapeOn(c_.get()));
      outOfOrder += CameOutOfOrder(sent, 0);
      for (Protocol protocol : {Protocol::Binary, Protocol::Text}) {
        const auto expected = ReferenceSamples(Ordered(sent, " ORDER BY t1.ID"), protocol);
        std::vector<SampleRecord> samples;
        int count = 0;
        ASSERT_EQ(SelectSamples(f, c_.get(), samples, count, protocol), 0) << c.name;
        EXPECT_EQ(count, static_cast<int>(samples.size())) << c.name;
        EXPECT_EQ(samples, expected) << c.name;
        found += !samples.empty();
      }
    }
  }
  EXPECT_GT(outOfOrder, 0) << "every read came in ID order: the table proves nothing";
  EXPECT_GT(found, static_cast<int>(cases.size())) << "most criteria should find something";
  EXPECT_TRUE(capture->LogLines().empty());
}

TEST_F(ClientOrder, CombinedReadGivesTheOrderedStatementsRecords) {
  struct Both {
    PatientFilter p;
    SampleFilter s;
  };
  std::vector<std::pair<std::string, std::function<void(Both&)>>> cases = {{"none", [](Both&) {}}};
  for (auto& c : test::PatientCriteria("t1.")) cases.emplace_back(c.name, [set = c.set](Both& b) { set(b.p); });
  for (auto& c : test::SampleCriteria("t2.")) cases.emplace_back(c.name, [set = c.set](Both& b) { set(b.s); });
  const auto each = cases;
  cases.emplace_back("all", [each](Both& b) {
    for (auto& c : each) c.second(b);
  });
  int outOfOrder = 0, found = 0;
  for (const auto& [storage, change] : kStorages) {
    SCOPED_TRACE(storage);
    test::ScratchDatabase db(change);
    Store(db);
    for (const auto& [name, set] : cases) {
      Both b;
      InitPatientFilter(b.p);
      set(b);
      const std::string sent = SelectCombinedSql(b.p, b.s, EscapeOn(c_.get()));
      outOfOrder += CameOutOfOrder(sent, 12);
      for (Protocol protocol : {Protocol::Binary, Protocol::Text}) {
        std::vector<PatientRecord> expectedPatients, patients;
        std::vector<SampleRecord> expectedSamples, samples;
        ReferenceCombined(Ordered(sent, " ORDER BY t1.ID, t2.ID"), protocol, expectedPatients, expectedSamples);
        int sampleCount = 0, patientCount = 0;
        ASSERT_EQ(SelectCombined(c_.get(), b.p, b.s, samples, sampleCount, patients, patientCount, protocol), 0)
            << name;
        EXPECT_EQ(patients, expectedPatients) << name;
        EXPECT_EQ(samples, expectedSamples) << name;
        EXPECT_EQ(patientCount, static_cast<int>(patients.size())) << name;
        found += !samples.empty();
      }
    }
  }
  EXPECT_GT(outOfOrder, 0) << "every read came in ID order: the table proves nothing";
  EXPECT_GT(found, static_cast<int>(cases.size())) << "most criteria should find something";
  EXPECT_TRUE(capture->LogLines().empty());
}

}  // namespace
}  // namespace kovra
