#pragma once
// Statements of table patients: insert, deletion with the patient's samples,
// status update, the filtered select with its two modes, one patient by ID.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "db/filters.h"
#include "db/records.h"
#include "db/statement.h"

namespace kovra {

// Statement texts.
std::string InsertPatientSql(const PatientRecord& r, const Escape& esc);
std::string SelectPatientsSql(const PatientFilter& f, const Escape& esc);

// On the user connection. 0 on success; the refusing mysql_query value or -1
// otherwise, each failure logged. An ID of 0 receives the server's new ID.
// Each also On a connection given (a save's worker).
int InsertPatient(PatientRecord& record);
int InsertPatientOn(MYSQL* connection, PatientRecord& record);
// With withSamples, the patient's samples and their analyses go too, all in
// one transaction: any refused deletion leaves everything in place.
int DeletePatient(uint64_t ID, int withSamples);
int DeletePatientOn(MYSQL* connection, uint64_t ID, int withSamples);
// kRowGone when the patient is gone (another client deleted it).
int UpdatePatientStatus(uint64_t ID, uint32_t CUR_STATUS, const DbDate& ST_DATE);
int UpdatePatientStatusOn(MYSQL* connection, uint64_t ID, uint32_t CUR_STATUS, const DbDate& ST_DATE);
// The stored patient of record.ID replaced by record, on the user
// connection: its row deleted and inserted again under the same ID, in one
// transaction. A refused statement, or a patient no longer stored (kRowGone),
// leaves the table exactly as it was.
int ReplacePatient(const PatientRecord& record);
int ReplacePatientOn(MYSQL* connection, const PatientRecord& record);

// Select mode when count is 0 on entry, release mode otherwise (the array is
// freed, count is left for the caller to clear). Read over the binary
// protocol unless told otherwise.
int SelectPatients(const PatientFilter& f, MYSQL* connection, std::vector<PatientRecord>& array,
                   int& count, Protocol protocol = Protocol::Binary);

// The patient with this ID into record, on the user connection; ID 0 clears
// the record's texts and returns 0.
int SelectPatientByID(PatientRecord& record, uint64_t ID);

// Each of the patients, read once per distinct ID, one short read each; an
// ID that cannot be read is absent. 0, or the first failure.
int SelectPatientsByIds(MYSQL* connection, const std::vector<uint64_t>& ids, std::map<uint64_t, PatientRecord>& out);

// Through a service connection: 0 and the record replaced when exactly one
// patient has the ID; -1 when none, the count when more; record untouched
// unless 0.
int FetchPatient(PatientRecord& record, uint64_t ID);
// The same, telling a patient that is gone from a connection that failed
// (whose message has been shown) and a refused select; `count` receives the
// number of patients found.
enum class PatientLookup { Found, NotFound, NoConnection, Refused };
PatientLookup LookUpPatient(uint64_t ID, PatientRecord& record, int* count = nullptr);

}  // namespace kovra
