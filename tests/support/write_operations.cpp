/*
 * Builds repeatable patient, sample and analysis records, stores them through a root connection as
 * seeds, and pairs those seeds with the program's writes. An operation goes in order: the tables
 * are emptied, seed stores the rows, run performs the write, and landed compares the server with
 * the record that run left behind. Snapshot turns the tables into text that does not depend on the
 * ID values, and Difference reports where two such texts part. A refused seed or snapshot
 * statement throws std::runtime_error, while run hands back the program's own status code.
 */
#include "write_operations.h"

#include <map>
#include <memory>
#include <stdexcept>

#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/records.h"
#include "db/samples.h"
#include "db/statement.h"

namespace kovra::test {
namespace {

void Run(MYSQL* root, const std::string& sql) {
  if (mysql_real_query(root, sql.data(), static_cast<unsigned long>(sql.size())) != 0)
    throw std::runtime_error("seed refused: " + std::string(mysql_error(root)) + ": " + sql.substr(0, 200));
}

// A NULL field comes back as the text "NULL", so it reads the same as a string with that content.
std::vector<std::vector<std::string>> Rows(MYSQL* root, const std::string& sql) {
  Run(root, sql);
  std::vector<std::vector<std::string>> rows;
  MYSQL_RES* r = mysql_store_result(root);
  // The pointer is null both when the statement yields no result set and when fetching one failed.
  if (!r) throw std::runtime_error("no result: " + sql);
  unsigned n = mysql_num_fields(r);
  while (MYSQL_ROW row = mysql_fetch_row(r)) {
    unsigned long* len = mysql_fetch_lengths(r);
    std::vector<std::string> fields;
    // The length from the server is used instead of the terminating zero, so a field with zero
    // bytes inside is kept whole.
    for (unsigned i = 0; i < n; ++i) fields.push_back(row[i] ? std::string(row[i], len[i]) : "NULL");
    rows.push_back(std::move(fields));
  }
  mysql_free_result(r);
  return rows;
}

// The texts carry what escaping and conversion can spoil: quotes, a backslash, LIKE wildcards, a
// line break, a control byte and Cyrillic. The birth date is a leap day.
PatientRecord Patient(uint64_t id, const std::string& lname) {
  PatientRecord p;
  p.ID = id;
  p.LNAME = lname;
  p.FNAME = Cp("Пётр");
  p.MNAME = "O'Neil \"\\\" %_";
  p.BDATE = {1960, 2, 29};
  p.SEX = 1;
  p.DIAG = 4;
  p.DIAG_DESCR = Cp("диагноз\r\nвторая строка");
  p.DIAG_DATE = {2010, 11, 12};
  // The literal is split because "c" and "a" are hex digits and would otherwise be read as part of
  // the \x escape.
  p.COMMENT = "\x01" "card 5";
  p.ST_DATE = {2011, 1, 1};
  p.CUR_STATUS = 2;
  return p;
}

AnalysisRecord Analysis(uint64_t id, uint64_t sample, int seed) {
  AnalysisRecord a;
  a.ID = id;
  a.SID = sample;
  a.TYPE = seed % 5;
  // The day stays within 1 to 28, so it is valid in February for any seed that is not negative.
  a.ADATE = {2014, 2, 1 + seed % 28};
  a.DESCR = Cp("анализ ") + std::to_string(seed) + " 'q' \\";
  a.EXTRADESCR = Cp("доп. ") + "[a-z]*$";
  a.RESPRES = seed % 2;
  // Every seventh result, from index 0, is left without a value. With seed 1, RES[1] is 2.25 and
  // RES[2] is 3.5.
  for (int i = 0; i < kResultCount; ++i) a.RES[static_cast<size_t>(i)] = i % 7 == 0 ? NO_VALUE : i * 1.25 + seed;
  return a;
}

SampleRecord Sample(uint64_t id, uint64_t patient, int seed) {
  SampleRecord s;
  s.ID = id;
  s.TYPE = 1 + seed % 3;
  s.SOURCETYPE = 2;
  s.SDATE = {2012, 3, 5};
  s.RDATE = {2012, 3, 6};
  s.RNAQ = 12.345678901234 + seed;
  s.RIN = 7.25;
  s.LOCATION = 3;
  s.LOCDESCR = Cp("\\Все\\Морозильник 1\\Полка 'A'\\");
  s.LOCTYPE = 5;
  s.SFORM = 4;
  s.DESCR = Cp("образец ") + std::to_string(seed);
  s.PATID = patient;
  s.STORDATE = {2013, 1, 2};
  return s;
}

void Insert(MYSQL* root, SampleRecord s) {
  if (InsertSample(s, root, 1) != 0) throw std::runtime_error("seed sample refused: " + std::string(mysql_error(root)));
}

}  // namespace

void EmptyDataTables(MYSQL* root) {
  for (const char* t : {"patients", "samples", "analysis"}) Run(root, std::string("DELETE FROM ") + t);
}

// Patient 1 owns sample 10 with analyses 100 and 101 and the bare sample 11; patient 2 owns sample
// 12 with analysis 102. Deleting the first patient's rows therefore leaves a second family that
// must stay unchanged.
void SeedRows(MYSQL* root) {
  Run(root, InsertPatientSql(Patient(kSeedPatient, Cp("Иванов")), EscapeOn(root)));
  Run(root, InsertPatientSql(Patient(kSeedOtherPatient, Cp("Петров")), EscapeOn(root)));
  SampleRecord s = Sample(kSeedSample, kSeedPatient, 1);
  s.analyses = {Analysis(kSeedAnalysis, kSeedSample, 1), Analysis(kSeedSecondAnalysis, kSeedSample, 2)};
  Insert(root, s);
  Insert(root, Sample(kSeedBareSample, kSeedPatient, 2));
  SampleRecord other = Sample(kSeedOtherSample, kSeedOtherPatient, 3);
  other.analyses = {Analysis(kSeedOtherAnalysis, kSeedOtherSample, 3)};
  Insert(root, other);
}

// The records are shared between run and landed, so landed is meaningful only after its own run.
// Entries for the same kind of row share one record: the next run on it overwrites what an earlier
// landed would have read.
std::vector<WriteOperation> MultiStatementWrites() {
  auto seed = [](MYSQL* root) { SeedRows(root); };
  // What a run sent, for its reading back.
  auto sample = std::make_shared<SampleRecord>();
  auto analysis = std::make_shared<AnalysisRecord>();
  auto patient = std::make_shared<PatientRecord>();
  return {
      {"delete a patient with its samples", seed, [] { return DeletePatient(kSeedPatient, 1); },
       [](MYSQL* c) { return PatientDeleted(c, kSeedPatient); }},
      {"delete a sample with its analyses", seed,
       [] { return DeleteSample(UserConnection(), kSeedSample, 1); },
       [](MYSQL* c) { return SampleDeleted(c, kSeedSample); }},
      {"replace a sample", seed,
       [sample] {
         *sample = Sample(kSeedSample, kSeedPatient, 7);
         // The analyses of this record stay empty, although the seeded sample 10 has two.
         sample->DESCR = Cp("изменённый образец");
         return ReplaceSampleOn(UserConnection(), *sample);
       },
       [sample](MYSQL* c) { return SampleLanded(c, *sample); }},
      {"replace an analysis", seed,
       [analysis] {
         *analysis = Analysis(kSeedAnalysis, kSeedSample, 8);
         // Index 0 is one of those Analysis leaves without a value, so the replacement fills a
         // result the seeded row lacks.
         analysis->RES[0] = 42.5;
         return ReplaceAnalysisOn(UserConnection(), *analysis);
       },
       [analysis](MYSQL* c) { return AnalysisLanded(c, *analysis); }},
      {"insert a sample with its analyses", seed,
       [sample] {
         *sample = Sample(0, kSeedOtherPatient, 9);
         // The sample and its analyses start with ID 0, and SID is 0 too, as the owner has no ID
         // before it is inserted.
         sample->analyses = {Analysis(0, 0, 10), Analysis(0, 0, 11)};
         return InsertSample(*sample, UserConnection(), 1);
       },
       [sample](MYSQL* c) { return SampleLanded(c, *sample); }},
      {"insert a new analysis", seed,
       [analysis] {
         *analysis = Analysis(0, kSeedBareSample, 12);
         MYSQL* c = UserConnection();
         // The transaction is opened here, around InsertAnalysis.
         return InTransaction(c, [&] { return InsertAnalysis(c, *analysis); });
       },
       [analysis](MYSQL* c) { return AnalysisLanded(c, *analysis); }},
      {"replace a patient", seed,
       [patient] {
         *patient = Patient(kSeedPatient, Cp("Иванова"));
         patient->COMMENT = Cp("изменённый пациент");
         return ReplacePatient(*patient);
       },
       [patient](MYSQL* c) { return PatientLanded(c, *patient); }},
  };
}

// The tables are read by three separate SELECTs, so nothing should write between them. Only the
// order of IDs counts: samples 10, 11, 12 and samples 20, 21, 22 both become S1, S2, S3.
TableSnapshot Snapshot(MYSQL* root, const std::string& db) {
  auto rows = [&](const char* table) { return Rows(root, "SELECT * FROM " + db + "." + table + " ORDER BY ID"); };
  auto patients = rows("patients"), samples = rows("samples"), analysis = rows("analysis");
  auto ranks = [](const std::vector<std::vector<std::string>>& table) {
    std::map<std::string, size_t> rank;
    // Relies on ID being the first column; the key is its text, so an owner field must spell the
    // number the same way to be found.
    for (size_t i = 0; i < table.size(); ++i) rank[table[i][0]] = i + 1;
    return rank;
  };
  auto patientRank = ranks(patients), sampleRank = ranks(samples), analysisRank = ranks(analysis);
  auto name = [](const std::map<std::string, size_t>& rank, const char* letter, const std::string& id) {
    auto it = rank.find(id);
    return it == rank.end() ? std::string(letter) + "?" + id : letter + std::to_string(it->second);
  };
  auto join = [](std::vector<std::string> fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? "|" : "") + fields[i];
    return line;
  };
  TableSnapshot s;
  for (auto f : patients) f[0] = name(patientRank, "P", f[0]), s.patients.push_back(join(f));
  for (auto f : samples) {
    f[0] = name(sampleRank, "S", f[0]);
    // SELECT * makes the position depend on the table's column order; a column added before PATID
    // shifts this index.
    f[11] = name(patientRank, "P", f[11]);  // PATID
    s.samples.push_back(join(f));
  }
  for (auto f : analysis) {
    f[0] = name(analysisRank, "A", f[0]);
    f[1] = name(sampleRank, "S", f[1]);  // SID
    s.analysis.push_back(join(f));
  }
  return s;
}

// Rows are paired by position, so one row missing in the middle makes the rows after it show as
// different too.
std::string Difference(const TableSnapshot& expected, const TableSnapshot& actual) {
  std::string out;
  auto table = [&](const char* name, const std::vector<std::string>& e, const std::vector<std::string>& a) {
    if (e == a) return;
    out += std::string(name) + ": expected " + std::to_string(e.size()) + " rows, found " + std::to_string(a.size());
    for (size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
      std::string x = i < e.size() ? e[i] : "(none)", y = i < a.size() ? a[i] : "(none)";
      if (x == y) continue;
      size_t at = 0;  // show the rows from a little before their first difference
      while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
      // A first difference at byte 50 shows both rows from byte 30, one at byte 12 from the start.
      // The offset never passes the end of the shorter row, which keeps substr from throwing.
      size_t from = at > 20 ? at - 20 : 0;
      out += "\n  row " + std::to_string(i + 1) + " from byte " + std::to_string(from) + ": expected " +
             x.substr(from, 80) + "\n          found    " + y.substr(from, 80);
    }
    out += "\n";
  };
  table("patients", expected.patients, actual.patients);
  table("samples", expected.samples, actual.samples);
  table("analysis", expected.analysis, actual.analysis);
  return out;
}

}  // namespace kovra::test
