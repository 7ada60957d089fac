/*
 * Builds and runs the SQL that reads, inserts, changes and deletes samples and their analyses. The
 * functions ending in Sql only make text; the others run it on a connection and return 0 or an
 * error code. Full sample reads go through SelectSamples, which decodes the joined rows into an
 * arena and orders them, and the reads by sample ID are built on it. Writes of several rows are
 * put together from the single-row functions inside InTransaction. DeleteSampleStrict opens no
 * transaction of its own, so its caller has to provide one.
 */
#include "db/samples.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "config/message_sink.h"
#include "config/numbers.h"
#include "db/criteria_sql.h"
#include "db/dblog.h"
#include "db/login_context.h"
#include "db/record_arena.h"

namespace kovra {
namespace {

// Built on the first call and shared afterwards: 6 names and RES0 to RES199. ID is left out
// because InsertAnalysisSql adds it only when the record has one; the values there must follow
// this order.
const std::string& AnalysisColumns() {
  static const std::string columns = [] {
    std::string s = "SID, TYPE, ADATE, DESCR, EXTRADESCR, RESPRES";
    for (int i = 0; i < kResultCount; ++i) s += ", RES" + std::to_string(i);
    return s;
  }();
  return columns;
}

std::string DeleteSampleRowSql(uint64_t id) { return SqlFormat("DELETE FROM samples WHERE ID=%llu;", {id}); }

// Deletes the sample's analyses one by one, then the sample. Without
// `strict` a refused analysis deletion is only logged (and a short list ends
// the loop); with it, either fails the whole at once.
int DeleteSampleWith(MYSQL* c, uint64_t id, int withAnalyses, bool strict) {
  Result ids;
  if (withAnalyses) {
    int rc = Select(c, SqlFormat("SELECT ID FROM analysis WHERE SID = %llu;", {id}),
                    "Error in sample deletion", 1, ids);
    // If the IDs cannot be read, both modes stop here, before anything is deleted.
    if (rc != 0) return rc;
    rc = ForEachRow(ids, [&](MYSQL_ROW row) {
      int del = DeleteAnalysis(c, U64OrZero(row[0]));
      // Returning 0 keeps ForEachRow going past a refused deletion; a strict run passes the error
      // on and so ends the loop.
      return strict ? del : 0;
    });
    if (strict && rc != 0) return rc;
  }
  // The sample's row goes last, so a strict run that stops above has not touched it.
  return Execute(c, DeleteSampleRowSql(id), "Error in sample deletion");
}

void LogRowGone(const char* message, uint64_t id) {
  LogLine(message);
  LogLine("No row with ID " + std::to_string(id) + ": another client deleted it");
}

}  // namespace

// An ID of 0 leaves out both the column and its value, and the server assigns one. Any other ID is
// written as given, which is how ReplaceAnalysisOn puts a row back under its old ID. The two tests
// on a.ID must stay alike, or names and values no longer line up.
std::string InsertAnalysisSql(const AnalysisRecord& a, const Escape& esc) {
  std::string sql = "INSERT INTO analysis (";
  if (a.ID) sql += "ID, ";
  sql += AnalysisColumns();
  sql += ") VALUES (";
  if (a.ID) SqlAppend(sql, "%llu, ", {a.ID});
  SqlAppend(sql, "%llu, %u, \"%u-%u-%u\", \"%s\", \"%s\", %u",
            {a.SID, a.TYPE, a.ADATE.year, a.ADATE.month, a.ADATE.day, esc(a.DESCR),
             esc(a.EXTRADESCR), a.RESPRES});
  // Runs over kResultCount values, the same constant that AnalysisColumns uses for the names, so
  // the two counts agree.
  for (double r : a.RES) SqlAppend(sql, ", %s", {SqlDouble(r)});
  sql += ");";
  return sql;
}

std::string InsertSampleSql(const SampleRecord& s, const Escape& esc) {
  std::string sql = "INSERT INTO samples (";
  if (s.ID) sql += "ID, ";
  sql += "TYPE, SOURCETYPE, SDATE, RDATE, RNAQ, RIN, LOCATION, LOCDESCR, DESCR, SFORM, PATID, "
         "LOCTYPE, STORDATE) VALUES (";
  if (s.ID) SqlAppend(sql, "%llu, ", {s.ID});
  // The arguments follow the column list above, not the order of the record's fields. Each of the
  // three dates takes three arguments, so 13 columns need 19 arguments.
  SqlAppend(sql,
            "%u, %u, \"%u-%u-%u\", \"%u-%u-%u\", %s, %s, %u, \"%s\", \"%s\", %u, %llu, %u, "
            "\"%u-%u-%u\");",
            {s.TYPE, s.SOURCETYPE, s.SDATE.year, s.SDATE.month, s.SDATE.day, s.RDATE.year,
             s.RDATE.month, s.RDATE.day, SqlDouble(s.RNAQ), SqlDouble(s.RIN), s.LOCATION, esc(s.LOCDESCR), esc(s.DESCR),
             s.SFORM, s.PATID, s.LOCTYPE, s.STORDATE.year, s.STORDATE.month, s.STORDATE.day});
  return sql;
}

std::string UpdateSampleLocationSql(std::string_view LOCDESCR, uint64_t ID, int32_t LOCATION,
                                    int32_t LOCTYPE, int32_t SFORM, const DbDate& d,
                                    const Escape& esc) {
  // The statement names SFORM before LOCTYPE, while the parameters come as LOCATION, LOCTYPE,
  // SFORM. All three are int32_t, so the compiler would not notice a swap.
  return SqlFormat(
      "UPDATE samples SET LOCATION=%u, LOCDESCR=\"%s\", SFORM=%u, LOCTYPE=%u, "
      "STORDATE='%u-%u-%u' WHERE ID=%llu;",
      {LOCATION, esc(LOCDESCR), SFORM, LOCTYPE, d.year, d.month, d.day, ID});
}

std::string SelectSamplesSql(const SampleFilter& f, const Escape& esc) {
  // The decoder relies on `t1.*, t2.*`: sample columns at 0 to 13, analysis columns from 14, in
  // the tables' own order. The outer join keeps a sample without analyses as one row with NULLs,
  // and the condition that holds for each sample gives the criteria a WHERE to follow.
  std::string sql =
      "SELECT t1.*, t2.* FROM samples as t1 LEFT OUTER JOIN analysis as t2 on t1.ID=t2.SID "
      "WHERE t1.ID = t1.ID";
  AppendSampleCriteria(sql, f, esc, "t1.");
  AppendAnalysisCriteria(sql, f, esc);
  sql += ";";  // ordered on the client, as the combined read
  return sql;
}

int InsertAnalysis(MYSQL* c, AnalysisRecord& a) {
  return Guarded("Error in analysis insertion", [&] {
    int rc = Execute(c, InsertAnalysisSql(a, EscapeOn(c)), "Error in analysis insertion");
    // A record that came with an ID keeps it; only a 0 is replaced by the new ID, read on the same
    // connection that did the insert.
    if (rc != 0 || a.ID) return rc;
    return ReadNewId(c, a.ID);
  });
}

namespace {
// Writes the sample's own row and no analyses. As with InsertAnalysis, a new ID is read back only
// if the record had none.
int InsertSampleRow(SampleRecord& s, MYSQL* c) {
  return Guarded("Error in sample insertion", [&] {
    int rc = Execute(c, InsertSampleSql(s, EscapeOn(c)), "Error in sample insertion");
    if (rc != 0 || s.ID) return rc;
    return ReadNewId(c, s.ID);
  });
}
}  // namespace

// With its analyses the sample is one transaction: a failure or a lost
// server leaves none of its rows, and the record keeps the IDs it came with.
int InsertSample(SampleRecord& s, MYSQL* c, int withAnalyses) {
  if (!withAnalyses) return InsertSampleRow(s, c);
  const uint64_t entryId = s.ID;
  std::vector<std::pair<uint64_t, uint64_t>> entryIds;  // ID and SID of each analysis
  for (const AnalysisRecord& a : s.analyses) entryIds.emplace_back(a.ID, a.SID);
  int rc = InTransaction(c, [&] {
    int rc = InsertSampleRow(s, c);
    for (size_t i = 0; rc == 0 && i < s.analyses.size(); ++i) {
      // The sample's ID may be known only after its row is inserted, so the analyses are linked
      // here: a sample that came with 0 and got 41 gives each analysis SID 41.
      s.analyses[i].SID = s.ID;
      rc = InsertAnalysis(c, s.analyses[i]);
    }
    return rc;
  });
  // A COMMIT whose answer was lost keeps the new IDs: they are what the
  // server holds if it committed, read back to tell.
  if (rc != 0 && rc != kCommitUnknown) {
    // The rows are gone, so the IDs handed out for them must go too. An analysis that came with ID
    // 0 and got 900 is set back to 0, and a new attempt lets the server number it again.
    s.ID = entryId;
    for (size_t i = 0; i < s.analyses.size(); ++i) std::tie(s.analyses[i].ID, s.analyses[i].SID) = entryIds[i];
  }
  return rc;
}

// With its analyses the deletion is one transaction, so a lost connection or
// server leaves the sample whole; a refused analysis is still only logged.
int DeleteSample(MYSQL* c, uint64_t ID, int withAnalyses) {
  // A single statement needs no transaction, and ReplaceSampleOn relies on that: it calls this
  // inside its own.
  if (!withAnalyses) return DeleteSampleWith(c, ID, 0, false);
  return InTransaction(c, [&] { return DeleteSampleWith(c, ID, 1, false); });
}

int DeleteSampleStrict(MYSQL* c, uint64_t ID) { return DeleteSampleWith(c, ID, 1, true); }

// An ID that matches no row is no error here; a caller that needs to know asks ChangedRows, as
// ReplaceAnalysisOn does.
int DeleteAnalysis(MYSQL* c, uint64_t ID) {
  return Execute(c, SqlFormat("DELETE FROM analysis WHERE ID=%llu;", {ID}), "Error in analysis deletion");
}

int UpdateSampleLocation(std::string_view LOCDESCR, uint64_t ID, int32_t LOCATION, int32_t LOCTYPE,
                         int32_t SFORM, const DbDate& STORDATE) {
  return UpdateSampleLocationOn(UserConnection(), LOCDESCR, ID, LOCATION, LOCTYPE, SFORM, STORDATE);
}

int UpdateSampleLocationOn(MYSQL* c, std::string_view LOCDESCR, uint64_t ID, int32_t LOCATION, int32_t LOCTYPE,
                           int32_t SFORM, const DbDate& STORDATE) {
  if (!c) return -1;
  return Guarded("Error in location updating", [&] {
    const int rc = Execute(c, UpdateSampleLocationSql(LOCDESCR, ID, LOCATION, LOCTYPE, SFORM, STORDATE, EscapeOn(c)),
                           "Error in location updating");
    if (rc != 0) return rc;
    // A count of 0 is taken to mean that the row is gone, and the caller gets kRowGone instead of
    // success.
    if (ChangedRows(c) == 0) {
      LogRowGone("Error in location updating", ID);
      return kRowGone;
    }
    return 0;
  });
}

int SelectSamples(const SampleFilter& f, MYSQL* c, std::vector<SampleRecord>& array, int& count,
                  Protocol protocol) {
  // `count` must be 0 on entry for a read to happen. With any other value the list is emptied, its
  // storage released, and 0 returned without a query.
  if (count != 0) {
    std::vector<SampleRecord>().swap(array);
    return 0;
  }
  // Built once, in the order the SELECT lists the tables, so that each buffer has the kind its
  // decoder asks for.
  static const std::vector<ColumnKind> columns = JoinedColumnKinds({SampleColumnKinds(), AnalysisColumnKinds()});
  array.clear();
  // The read holds the arena until Close. After that the records keep it in use, until the last of
  // them is freed.
  RecordArena* arena = RecordArena::Open();
  int rc = Guarded("Failed to select samples", [&] {
    SampleRowDecoder decoder(array, arena);
    int rc = SelectEach(c, SelectSamplesSql(f, EscapeOn(c)), "Failed to select samples", columns,
                        [&](const Row& row) { return decoder.Add(row, 0); }, protocol);
    // The last sample's analyses are still pending when the rows end, so Finish has to come before
    // the ordering, which would otherwise move samples while current_ still points at a place in
    // the list.
    if (rc == 0) rc = decoder.Finish();
    if (rc == 0) OrderSamples(array);
    return rc;
  });
  // A failed read leaves no partial list: the records are freed and count becomes 0.
  if (rc != 0) std::vector<SampleRecord>().swap(array);
  arena->Close();
  count = static_cast<int>(array.size());
  return rc;
}

// Returns 0 for no connection, a failed query, no such sample or more than one row, so a caller
// cannot tell these from a sample whose PATID is 0.
uint64_t GetSamplePatientId(uint64_t ID) {
  MYSQL* c = UserConnection();
  if (!c) return 0;
  Result res;
  if (Select(c, SqlFormat("SELECT PATID FROM samples WHERE ID = %llu;", {ID}),
             "Error in patient ID retrieval", 1, res) != 0)
    return 0;
  if (res.Rows() == 0) return 0;
  if (res.Rows() > 1) {
    LogLine("Results are too ling");
    return 0;
  }
  MYSQL_ROW row = res.Fetch();
  if (!row) {
    LogLine("Results are too short");
    return 0;
  }
  return U64OrZero(row[0]);
}

// A row that another client deleted meanwhile stays deleted: writing it
// again would bring back a sample or analysis whose owner may be gone.
int ReplaceSampleOn(MYSQL* c, SampleRecord& sample) {
  return InTransaction(c, [&] {
    if (int rc = DeleteSample(c, sample.ID, 0); rc != 0) return rc;
    // Asked right after the DELETE, before another statement runs on the connection. Returning
    // kRowGone from here keeps the INSERT from running.
    if (ChangedRows(c) == 0) {
      LogRowGone("Error in sample deletion", sample.ID);
      return kRowGone;
    }
    // sample.ID is not 0 once a row was found under it, so the new row takes the same ID and the
    // analyses' SIDs still fit. The analyses themselves are neither deleted nor written here.
    return InsertSample(sample, c, 0);
  });
}

int ReplaceAnalysisOn(MYSQL* c, AnalysisRecord& analysis) {
  return InTransaction(c, [&] {
    if (int rc = DeleteAnalysis(c, analysis.ID); rc != 0) return rc;
    if (ChangedRows(c) == 0) {
      LogRowGone("Error in analysis deletion", analysis.ID);
      return kRowGone;
    }
    // Runs only if the old row was there, and writes the analysis back under the same ID.
    return InsertAnalysis(c, analysis);
  });
}

// The IDs are collected before the deletion, in the same transaction. After a failure the list may
// name analyses that still exist, so it tells what was deleted only when 0 is returned.
int DeleteSampleWithAnalyses(MYSQL* c, uint64_t ID, std::vector<uint64_t>& analysisIds) {
  return InTransaction(c, [&] {
    analysisIds.clear();
    Result ids;
    int rc = Select(c, SqlFormat("SELECT ID FROM analysis WHERE SID = %llu;", {ID}), "Error in sample deletion", 1,
                    ids);
    if (rc == 0) rc = ForEachRow(ids, [&](MYSQL_ROW row) {
      analysisIds.push_back(U64OrZero(row[0]));
      return 0;
    });
    return rc != 0 ? rc : DeleteSampleStrict(c, ID);
  });
}

int SampleExists(MYSQL* c, uint64_t ID, bool& exists) {
  // Stays false when the query fails, so the return code has to be checked before the answer is
  // used.
  exists = false;
  Result r;
  const int rc = Select(c, SqlFormat("SELECT ID FROM samples WHERE ID = %llu;", {ID}), "Failed to select samples", 1, r);
  if (rc != 0) return rc;
  exists = r.Rows() > 0;
  return 0;
}

int SelectSampleRows(MYSQL* c, uint64_t sampleId, std::vector<SampleRecord>& found, int& count) {
  found.clear();
  // SelectSamples reads nothing unless count starts at 0.
  count = 0;
  return SelectSamples(SampleIdFilter(sampleId), c, found, count);
}

int SelectSampleAnalyses(MYSQL* c, uint64_t sampleId, std::vector<AnalysisRecord>& analyses, int& samples) {
  std::vector<SampleRecord> found;
  int count = 0;
  analyses.clear();
  samples = 0;
  const int rc = SelectSampleRows(c, sampleId, found, count);
  if (rc != 0) return rc;
  samples = count;
  if (count > 0) {
    AnalysisList& read = found.front().analyses;  // in ID order: the navigator numbers them
    // The lists have different allocators, so the records are moved one by one into ordinary
    // memory; the arena's room is given up when `found` goes out of scope.
    analyses.assign(std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
  }
  return 0;
}

int SelectSamplePatientIds(MYSQL* c, const std::vector<uint64_t>& sampleIds, std::map<uint64_t, uint64_t>& patientOf) {
  // Many samples at once: the same column, read by chunks of IDs.
  constexpr size_t kChunk = 500;
  int result = 0;
  // 1200 IDs make queries of 500, 500 and 200. A chunk that fails is skipped and the first error
  // is returned at the end, so patientOf may be partly filled. IDs without a sample get no entry,
  // and entries already in the map are not cleared. An empty input runs no query, so the IN list
  // always has an ID.
  for (size_t first = 0; first < sampleIds.size(); first += kChunk) {
    std::string sql = "SELECT ID, PATID FROM samples WHERE ID IN (";
    for (size_t i = first; i < std::min(sampleIds.size(), first + kChunk); ++i)
      SqlAppend(sql, i == first ? "%llu" : ", %llu", {sampleIds[i]});
    sql += ");";
    Result res;
    if (const int rc = Select(c, sql, "Error in patient ID retrieval", 2, res); rc != 0) {
      if (result == 0) result = rc;
      continue;
    }
    while (MYSQL_ROW row = res.Fetch()) patientOf[U64OrZero(row[0])] = U64OrZero(row[1]);
  }
  return result;
}

// Reads each sample's analyses anew with a query of its own. `notOnce` counts the samples whose
// read did not give exactly one record, whether missing, repeated or failed; these are left with
// no analyses. An error does not end the loop, and the first one is returned.
int ReloadSampleAnalyses(MYSQL* c, std::vector<SampleRecord>& samples, int& notOnce) {
  notOnce = 0;
  int result = 0;
  for (SampleRecord& s : samples) {
    s.analyses.clear();
    SampleFilter f;
    ClearSampleFilter(f);
    f.useID = 1;
    f.ID = s.ID;
    std::vector<SampleRecord> found;
    int count = 0;
    const int rc = SelectSamples(f, c, found, count);
    if (count != 1) {
      ++notOnce;
      if (rc != 0 && result == 0) result = rc;
      continue;
    }
    // s.analyses keeps its own memory resource. Unless that is the arena of this read, the records
    // are moved over one by one and the arena is free again once `found` is destroyed.
    s.analyses = std::move(found[0].analyses);
    if (rc != 0 && result == 0) result = rc;
  }
  return result;
}

}  // namespace kovra
