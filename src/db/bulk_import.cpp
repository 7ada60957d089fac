/*
 * Writes a batch of patients, samples and analyses in one transaction and looks up which IDs and
 * card numbers the database already holds. The order of insertion is fixed by the keys: patients
 * get IDs first, samples take them as PATID, and analyses then take the sample IDs as SID. Rows
 * are joined into long statements where their IDs can be worked out or are not needed. A witness
 * names a row written last, which can be looked up afterwards to see whether the batch is stored.
 */
#include "db/bulk_import.h"

#include <set>

#include "config/numbers.h"
#include "db/patients.h"
#include "db/samples.h"

namespace kovra {
namespace {

// Asks in chunks to bound the statement length: 2500 IDs make queries of 1000, 1000 and 500, and
// an empty list makes none. Hits are added to found, which is not cleared, so a failure midway
// leaves the earlier chunks in it.
int StoredIds(MYSQL* c, const char* table, const std::vector<uint64_t>& ids, std::set<uint64_t>& found) {
  constexpr size_t kChunk = 1000;
  for (size_t at = 0; at < ids.size(); at += kChunk) {
    std::string sql = SqlFormat("SELECT ID FROM %s WHERE ID IN (", {table});
    for (size_t i = at; i < ids.size() && i < at + kChunk; ++i) SqlAppend(sql, i == at ? "%llu" : ",%llu", {ids[i]});
    sql += ");";
    Result r;
    if (int rc = Select(c, sql, "Error in reading stored IDs", 1, r); rc != 0) return rc;
    if (int rc = ForEachRow(r, [&](MYSQL_ROW row) {
          found.insert(U64OrZero(row[0]));
          return 0;
        });
        rc != 0)
      return rc;
  }
  return 0;
}

// Whether a multi-row INSERT gets consecutive IDs (the server's lock modes
// 0 and 1 give a simple insert one run of them), and their step.
int ConsecutiveIds(MYSQL* c, bool& consecutive, uint64_t& step) {
  Result r;
  if (int rc = Select(c, "SELECT @@innodb_autoinc_lock_mode, @@auto_increment_increment;",
                      "Error in reading the ID settings", 2, r);
      rc != 0)
    return rc;
  MYSQL_ROW row;
  if (int rc = OnlyRow(r, row); rc != 0) return rc;
  // A NULL lock mode counts as not consecutive, which selects the slower path of one INSERT per
  // sample.
  consecutive = row[0] && IntOrZero(row[0]) <= 1;
  step = row[1] ? U64OrZero(row[1]) : 1;
  // A step of 0 would give every row of a run the same ID.
  if (step == 0) step = 1;
  return 0;
}

// Rows [from, to) of the samples as one statement; their IDs from the first.
int InsertSampleRun(MYSQL* c, std::vector<SampleRecord>& samples, size_t from, size_t to, uint64_t step) {
  const Escape esc = EscapeOn(c);
  std::string sql;
  for (size_t i = from; i < to; ++i) AppendInsertValues(sql, InsertSampleSql(samples[i], esc));
  if (int rc = Execute(c, sql, "Error in sample insertion"); rc != 0) return rc;
  if (ChangedRows(c) != to - from) return -1;
  uint64_t first = 0;
  if (int rc = ReadNewId(c, first); rc != 0) return rc;
  // After a multi-row INSERT the server reports the ID of the first row, so with first 100 and
  // step 2 the samples get 100, 102, 104.
  for (size_t i = from; i < to; ++i) samples[i].ID = first + (i - from) * step;
  return 0;
}

}  // namespace

// Both statements must name the same columns in the same order, since only the first one's column
// list is kept: "... (A) VALUES (1);" joined with "... (A) VALUES (2);" becomes "... (A) VALUES
// (1),(2);".
void AppendInsertValues(std::string& multi, const std::string& single) {
  std::string_view s = single;
  if (!s.empty() && s.back() == ';') s.remove_suffix(1);
  if (multi.empty()) {
    multi.assign(s);
  } else {
    multi.back() = ',';  // the last row's ";"
    const size_t values = s.find(") VALUES (");
    // The marker is 10 characters long; skipping 9 keeps its opening parenthesis.
    multi += s.substr(values + 9);
  }
  multi += ';';
}

// Runs one query per ID, so out follows the order of ids; after an error it keeps the samples read
// before it.
int SelectSamplesByIds(MYSQL* c, const std::vector<uint64_t>& ids, std::vector<SampleRecord>& out) {
  for (uint64_t id : ids) {
    SampleFilter f;
    f.useID = 1;
    f.ID = id;
    std::vector<SampleRecord> found;
    int count = 0;
    if (int rc = SelectSamples(f, c, found, count); rc != 0) return rc;
    for (SampleRecord& s : found) out.push_back(std::move(s));
  }
  return 0;
}

int StoredPatientCards(MYSQL* c, const std::vector<std::string>& cards,
                       std::map<std::string, std::vector<uint64_t>>& found) {
  constexpr size_t kChunk = 500;
  const Escape esc = EscapeOn(c);
  // The card number is what follows the first CHAR(1) in COMMENT. Without that character LOCATE
  // gives 0 and the expression would yield the whole comment, hence the extra condition in the
  // WHERE clause.
  const std::string card = "SUBSTRING(COMMENT, LOCATE(CHAR(1), COMMENT) + 1)";
  for (size_t at = 0; at < cards.size(); at += kChunk) {
    std::string sql = "SELECT ID, " + card + " FROM patients WHERE LOCATE(CHAR(1), COMMENT) > 0 AND " + card + " IN (";
    for (size_t i = at; i < cards.size() && i < at + kChunk; ++i)
      SqlAppend(sql, i == at ? "\"%s\"" : ",\"%s\"", {esc(cards[i])});
    sql += ") ORDER BY ID;";
    Result r;
    if (int rc = Select(c, sql, "Error in reading card numbers", 2, r); rc != 0) return rc;
    if (int rc = ForEachRow(r, [&](MYSQL_ROW row) {
          found[row[1] ? row[1] : ""].push_back(U64OrZero(row[0]));
          return 0;
        });
        rc != 0)
      return rc;
  }
  return 0;
}

int StoredPatientIds(MYSQL* c, const std::vector<uint64_t>& ids, std::set<uint64_t>& found) {
  return StoredIds(c, "patients", ids, found);
}

int StoredSampleIds(MYSQL* c, const std::vector<uint64_t>& ids, std::set<uint64_t>& found) {
  return StoredIds(c, "samples", ids, found);
}

int WitnessStored(MYSQL* c, const ImportWitness& w, bool& stored) {
  std::set<uint64_t> found;
  const int rc = w.table ? StoredIds(c, w.table, {w.id}, found) : 0;
  // Means something only when rc is 0: a failed query also leaves found empty.
  stored = !found.empty();
  return rc;
}

int InsertImportedRows(MYSQL* c, const ImportRows& rows, const ImportProgress& progress, std::vector<uint64_t>* tried,
                       ImportWitness* witness) {
  ImportWitness last;
  auto saw = [&](const char* table, uint64_t id) { last = {table, id}; };
  std::vector<PatientRecord>& patients = rows.patients;
  std::vector<SampleRecord>& samples = rows.samples;
  std::vector<AnalysisRecord>& analyses = rows.analyses;
  int64_t total = static_cast<int64_t>(patients.size() + samples.size() + analyses.size()), done = 0;
  // Analyses inside samples count as well: 1 patient and 2 samples with 3 analyses each make 9.
  for (const SampleRecord& s : samples) total += s.analysisCount();
  auto advance = [&](size_t rows) {
    done += static_cast<int64_t>(rows);
    return !progress || progress(done, total);
  };
  const int rc = InTransaction(c, [&] {
    bool consecutive = false;
    uint64_t step = 1;
    if (int rc = ConsecutiveIds(c, consecutive, step); rc != 0) return rc;
    // Patients one by one: a batch names few, and each sample needs its ID.
    for (PatientRecord& p : patients) {
      if (int rc = Execute(c, InsertPatientSql(p, EscapeOn(c)), "Error in patient insertion"); rc != 0) return rc;
      if (int rc = ReadNewId(c, p.ID); rc != 0) return rc;
      saw("patients", p.ID);
      if (!advance(1)) return kImportCancelled;
    }
    // A sample whose index is negative or out of range keeps the PATID it came with.
    for (size_t i = 0; i < samples.size() && i < rows.samplePatients.size(); ++i)
      if (const int p = rows.samplePatients[i]; p >= 0 && static_cast<size_t>(p) < patients.size())
        samples[i].PATID = patients[static_cast<size_t>(p)].ID;
    // Samples: runs of one statement where the IDs are known to follow
    // each other, else one by one (each reading its own ID).
    size_t bytes = 0, from = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      if (!consecutive) {
        if (int rc = InsertSample(samples[i], c, 0); rc != 0) return rc;
        saw("samples", samples[i].ID);
        if (!advance(1)) return kImportCancelled;
        continue;
      }
      bytes += 200 + samples[i].LOCDESCR.size() * 2 + samples[i].DESCR.size() * 2;
      // The sample that reaches the limit still joins the run, and the last sample closes it
      // whatever its size.
      if (bytes < kImportStatementBytes && i + 1 < samples.size()) continue;
      if (int rc = InsertSampleRun(c, samples, from, i + 1, step); rc != 0) return rc;
      saw("samples", samples[from].ID);
      if (!advance(i + 1 - from)) return kImportCancelled;
      from = i + 1;
      bytes = 0;
    }
    // Analyses: their IDs are not needed, so always in runs.
    const Escape esc = EscapeOn(c);
    std::string sql;
    size_t rows = 0;
    auto flush = [&]() -> int {
      // The closing flush may find nothing left when the last add has just sent a full statement.
      if (rows == 0) return 0;
      if (int rc = Execute(c, sql, "Error in analysis insertion"); rc != 0) return rc;
      if (ChangedRows(c) != rows) return -1;
      // The run's first ID: a row of this transaction for certain.
      uint64_t first = 0;
      if (int rc = ReadNewId(c, first); rc != 0) return rc;
      saw("analysis", first);
      sql.clear();
      if (!advance(rows)) return kImportCancelled;
      rows = 0;
      return 0;
    };
    auto add = [&](const AnalysisRecord& a) -> int {
      AppendInsertValues(sql, InsertAnalysisSql(a, esc));
      ++rows;
      return sql.size() >= kImportStatementBytes ? flush() : 0;
    };
    for (SampleRecord& s : samples)
      for (AnalysisRecord& a : s.analyses) {
        // Possible only now that the samples have their IDs; add copies the value into the SQL
        // text at once.
        a.SID = s.ID;
        if (int rc = add(a); rc != 0) return rc;
      }
    for (const AnalysisRecord& a : analyses)
      if (int rc = add(a); rc != 0) return rc;
    return flush();
  });
  // Must come before the reset below, which would wipe the IDs of a failed import.
  if (tried)
    for (const SampleRecord& s : samples)
      if (s.ID) tried->push_back(s.ID);
  if (witness) *witness = last;
  // After a failure or a cancel the records must not carry IDs of rows that were not kept. PATID
  // is cleared only where samplePatients has an index of 0 or more; other samples refer to a
  // patient from outside this batch.
  if (rc != 0) {
    for (PatientRecord& p : patients) p.ID = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      samples[i].ID = 0;
      if (i < rows.samplePatients.size() && rows.samplePatients[i] >= 0) samples[i].PATID = 0;
      for (AnalysisRecord& a : samples[i].analyses) a.SID = 0;
    }
  }
  return rc;
}

}  // namespace kovra
