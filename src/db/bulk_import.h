#pragma once
// The bulk import's statements: which of the IDs a file names the server
// holds, and all the new rows of a checked file in one transaction on the
// given connection (the user's own, so that the server's grants and the
// audit trail apply to every row).
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/records.h"
#include "db/statement.h"

namespace kovra {

// Which of these IDs the table holds; 0, or the failing statement's value.
int StoredPatientIds(MYSQL* connection, const std::vector<uint64_t>& ids, std::set<uint64_t>& found);
int StoredSampleIds(MYSQL* connection, const std::vector<uint64_t>& ids, std::set<uint64_t>& found);

// The stored patients whose card number (the part of COMMENT after its
// first 0x01) is one of these (cp1251), by card number.
int StoredPatientCards(MYSQL* connection, const std::vector<std::string>& cards,
                       std::map<std::string, std::vector<uint64_t>>& found);

// Told the rows written so far; false cancels the whole import.
using ImportProgress = std::function<bool(int64_t done, int64_t total)>;
constexpr int kImportCancelled = -4;  // apart from kRowGone and kCommitUnknown

// Multi-row INSERTs of the same texts a single row's insert has, cut into
// statements of about this many bytes.
constexpr size_t kImportStatementBytes = size_t{1} << 20;

// The new patients, the new samples (their analyses inside; a sample whose
// samplePatients entry is not -1 belongs to that new patient) and the new
// analyses of stored samples (SID set), as one transaction: 0, and each
// new row has its new ID (samples their PATID, analyses their SID);
// kImportCancelled, or the failing statement's value, and nothing is
// written and the records keep ID 0.
// `tried` receives the new samples' IDs as the server gave them, and
// `witness` a row the transaction inserted last (its table and ID; none
// before the first statement that went through), both kept when the
// transaction fails: after a lost connection the witness tells whether the
// commit was done.
struct ImportWitness {
  const char* table = nullptr;  // "patients", "samples" or "analysis"
  uint64_t id = 0;
};
struct ImportRows {
  std::vector<PatientRecord>& patients;
  std::vector<SampleRecord>& samples;
  const std::vector<int>& samplePatients;
  std::vector<AnalysisRecord>& analyses;
};
int InsertImportedRows(MYSQL* connection, const ImportRows& rows, const ImportProgress& progress,
                       std::vector<uint64_t>* tried = nullptr, ImportWitness* witness = nullptr);
// Whether the witness's row is stored: 0 and `stored`, or the failure.
int WitnessStored(MYSQL* connection, const ImportWitness& witness, bool& stored);

// The samples of these IDs with all their analyses, in the order of the
// IDs; a sample that is gone is left out. 0, or the first failure.
int SelectSamplesByIds(MYSQL* connection, const std::vector<uint64_t>& ids, std::vector<SampleRecord>& out);

// One statement inserting all the rows the single-row statements insert
// (each "INSERT INTO t (...) VALUES (...);" of the same table and columns).
void AppendInsertValues(std::string& multiRow, const std::string& singleRow);

}  // namespace kovra
