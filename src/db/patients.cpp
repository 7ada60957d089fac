/*
 * Builds and runs the statements that store, change, delete and read patients. The writing calls
 * come in pairs: the short form takes the session's connection from UserConnection and hands it to
 * the On form, which returns -1 when that connection is null. Reads by filter meet in
 * SelectPatients, which LookUpPatient and SelectPatientsByIds call with a filter on one ID.
 * Deletion with samples and replacement run inside InTransaction, so their steps stand or fall
 * together.
 */
#include "db/patients.h"

#include <algorithm>

#include "config/message_sink.h"
#include "config/numbers.h"
#include "db/criteria_sql.h"
#include "db/dblog.h"
#include "db/login_context.h"
#include "db/samples.h"

namespace kovra {
namespace {

constexpr unsigned kPatientColumns = 12;

// Deletes the patient's samples with their analyses, then the patient.
int DeleteWithSamples(MYSQL* c, uint64_t id) {
  Result samples;
  int rc = Select(c, SqlFormat("SELECT ID FROM samples WHERE PATID = %llu;", {id}),
                  "Error in patient deletion", 1, samples);
  if (rc != 0) return rc;
  // Samples go first, and a failure here returns before the patient's row is touched.
  // DeletePatientOn runs all of it in one transaction, which takes back the samples already
  // deleted.
  rc = ForEachRow(samples, [&](MYSQL_ROW row) { return DeleteSampleStrict(c, U64OrZero(row[0])); });
  if (rc != 0) return rc;
  return Execute(c, SqlFormat("DELETE FROM patients WHERE ID=%llu;", {id}), "Error in patient deletion");
}

}  // namespace

std::string InsertPatientSql(const PatientRecord& r, const Escape& esc) {
  std::string sql = "INSERT INTO patients (";
  // With ID 0 both the column and its value are left out, so the server assigns one; the same test
  // must guard both places or names and values no longer line up.
  if (r.ID) sql += "ID, ";
  sql += "LNAME, FNAME, MNAME, BDATE, SEX, DIAG, DIAG_DESCR, DIAG_DATE, COMMENT, ST_DATE, "
         "CUR_STATUS) VALUES (";
  if (r.ID) SqlAppend(sql, "%llu, ", {r.ID});
  SqlAppend(sql,
            "\"%s\", \"%s\", \"%s\", \"%u-%u-%u\", %u, %u, \"%s\", \"%u-%u-%u\", \"%s\", "
            "\"%u-%u-%u\", %u);",
            {esc(r.LNAME), esc(r.FNAME), esc(r.MNAME), r.BDATE.year, r.BDATE.month, r.BDATE.day,
             r.SEX, r.DIAG, esc(r.DIAG_DESCR), r.DIAG_DATE.year, r.DIAG_DATE.month, r.DIAG_DATE.day,
             esc(r.COMMENT), r.ST_DATE.year, r.ST_DATE.month, r.ST_DATE.day, r.CUR_STATUS});
  return sql;
}

std::string SelectPatientsSql(const PatientFilter& f, const Escape& esc) {
  std::string sql = "SELECT * FROM patients";
  AppendPatientCriteria(sql, f, esc, "", true);
  sql += ";";
  return sql;
}

int InsertPatient(PatientRecord& r) { return InsertPatientOn(UserConnection(), r); }

int InsertPatientOn(MYSQL* c, PatientRecord& r) {
  if (!c) return -1;
  return Guarded("Error in patient insertion", [&] {
    int rc = Execute(c, InsertPatientSql(r, EscapeOn(c)), "Error in patient insertion");
    // A record that came with an ID is finished; otherwise the new ID is read on the same
    // connection and written into the caller's record.
    if (rc != 0 || r.ID) return rc;
    return ReadNewId(c, r.ID);
  });
}

int DeletePatient(uint64_t ID, int withSamples) { return DeletePatientOn(UserConnection(), ID, withSamples); }

int DeletePatientOn(MYSQL* c, uint64_t ID, int withSamples) {
  if (!c) return -1;
  if (!withSamples)
    return Execute(c, SqlFormat("DELETE FROM patients WHERE ID=%llu;", {ID}), "Error in patient deletion");
  return InTransaction(c, [&] { return DeleteWithSamples(c, ID); });
}

int UpdatePatientStatus(uint64_t ID, uint32_t CUR_STATUS, const DbDate& d) {
  return UpdatePatientStatusOn(UserConnection(), ID, CUR_STATUS, d);
}

int UpdatePatientStatusOn(MYSQL* c, uint64_t ID, uint32_t CUR_STATUS, const DbDate& d) {
  if (!c) return -1;
  std::string sql = SqlFormat("UPDATE patients SET CUR_STATUS=%u, ST_DATE='%u-%u-%u' WHERE ID=%llu;",
                              {CUR_STATUS, d.year, d.month, d.day, ID});
  if (Execute(c, sql, "") != 0) return -1;
  if (ChangedRows(c) == 0) {
    LogLine("No patient with ID " + std::to_string(ID) + ": another client deleted it");
    return kRowGone;
  }
  return 0;
}

int ReplacePatient(const PatientRecord& r) { return ReplacePatientOn(UserConnection(), r); }

int ReplacePatientOn(MYSQL* c, const PatientRecord& r) {
  // ID 0 is refused because InsertPatientSql would then store the patient under a new ID instead
  // of the old one.
  if (!c || r.ID == 0) return -1;
  return Guarded("Error in patient insertion", [&] {
    return InTransaction(c, [&] {
      int rc = Execute(c, SqlFormat("DELETE FROM patients WHERE ID=%llu;", {r.ID}), "Error in patient deletion");
      if (rc != 0) return rc;
      // Inserting a patient that another client deleted would bring it back.
      if (ChangedRows(c) != 1) {
        LogLine("No patient to replace");
        return kRowGone;
      }
      return Execute(c, InsertPatientSql(r, EscapeOn(c)), "Error in patient insertion");
    });
  });
}

int SelectPatients(const PatientFilter& f, MYSQL* c, std::vector<PatientRecord>& array, int& count,
                   Protocol protocol) {
  // Swapping with an empty vector gives back the memory, which clear() would keep. A caller that
  // reuses count must set it to 0 before a second read, or it gets no rows and a result of 0.
  if (count != 0) {
    std::vector<PatientRecord>().swap(array);
    return 0;
  }
  array.clear();
  int rc = Guarded("Failed to select patients", [&] {
    // Narrow rows: stored whole, their count lets the array be allocated once.
    return SelectEach(
        c, SelectPatientsSql(f, EscapeOn(c)), "Failed to select patients", PatientColumnKinds(),
        [&](const Row& row) { return DecodePatientRow(row, array.emplace_back()); }, protocol,
        [&](uint64_t rows) { array.reserve(rows); });
  });
  // Rows decoded before the failure are dropped, so count becomes 0 and no partial list gets out.
  if (rc != 0) std::vector<PatientRecord>().swap(array);
  count = static_cast<int>(array.size());
  return rc;
}

int SelectPatientByID(PatientRecord& record, uint64_t ID) {
  // Only the five texts are cleared; ID, dates and numbers keep what the record held.
  if (ID == 0) {
    record.LNAME.clear(), record.FNAME.clear(), record.MNAME.clear();
    record.DIAG_DESCR.clear(), record.COMMENT.clear();
    return 0;
  }
  MYSQL* c = UserConnection();
  if (!c) return -1;
  return Guarded("Error in patient retrieval", [&] {
    Result res;
    int rc = Select(c, SqlFormat("SELECT * FROM patients WHERE ID = %llu;", {ID}),
                    "Error in patient retrieval", kPatientColumns, res);
    if (rc != 0) return rc;
    MYSQL_ROW row;
    if (OnlyRow(res, row) != 0) return -1;
    return DecodePatientRow(Row(row), record);
  });
}

PatientLookup LookUpPatient(uint64_t ID, PatientRecord& record, int* count) {
  int n = 0;
  if (count) *count = 0;
  DbConnection service;
  if (Connect(service, ReadParams()) != 0) {
    ShowMessage("Не удается получить данные по пациенту");
    return PatientLookup::NoConnection;
  }
  PatientFilter f;
  InitPatientFilter(f);
  f.useID = 1;
  f.ID = ID;
  std::vector<PatientRecord> found;
  if (SelectPatients(f, service.get(), found, n) != 0) return PatientLookup::Refused;
  if (count) *count = n;
  if (n != 1) return PatientLookup::NotFound;
  CopyPatientRecord(record, found[0]);
  return PatientLookup::Found;
}

int FetchPatient(PatientRecord& record, uint64_t ID) {
  int count = 0;
  // Two matches give NotFound with count 2, so 2 is returned; no match, a refused select and a
  // failed connection all leave count at 0 and give -1.
  if (LookUpPatient(ID, record, &count) == PatientLookup::Found) return 0;
  return count > 1 ? count : -1;
}

int SelectPatientsByIds(MYSQL* c, const std::vector<uint64_t>& ids, std::map<uint64_t, PatientRecord>& out) {
  std::vector<uint64_t> distinct(ids);
  // unique removes only neighbours, so the sort must come first: 7, 3, 7 becomes 3, 7, 7 and then
  // 3, 7.
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  int result = 0;
  for (uint64_t id : distinct) {
    PatientFilter f;
    InitPatientFilter(f);
    f.useID = 1;
    f.ID = id;
    std::vector<PatientRecord> found;
    // Fresh for each ID: a count left from the previous read would switch SelectPatients to its
    // release mode.
    int count = 0;
    // One row each: the text protocol spares the prepare's round trips.
    const int rc = SelectPatients(f, c, found, count, Protocol::Text);
    // The first failure is kept while the loop goes on, so out can hold patients even when the
    // result is not 0.
    if (rc != 0 && result == 0) result = rc;
    if (count == 1) out[id] = std::move(found[0]);
  }
  return result;
}

}  // namespace kovra
