#pragma once
// The audit trail of one row, read back: what the server's triggers wrote
// into audit_trail about it (sql/trail.sql), as the changes a user made.
#include <mysql.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/statement.h"

namespace kovra {

enum class TrailAction { Insert, Update, Delete };

// One column and its value as the trail keeps it: a number as the server
// wrote it, a text's cp1251 bytes, a date as YYYY-MM-DD; an SQL NULL as an
// empty text.
struct TrailField {
  std::string column;
  std::string value;
  bool operator==(const TrailField&) const = default;
};
using TrailValues = std::vector<TrailField>;  // in the table's column order

// One row of audit_trail.
struct TrailRecord {
  uint64_t id = 0;
  std::string changedAt;    // UTC, "YYYY-MM-DD hh:mm:ss.ffffff"
  std::string serverUser;   // USER(): the account the server authenticated
  std::string claimedUser;  // whom the program said it acted for; may be empty
  TrailAction action = TrailAction::Update;
  std::string transaction;  // empty: written outside a transaction, a change of its own
  std::optional<TrailValues> before, after;  // absent: no row before / after
};

// A change of the row as a user made it: the trail rows of one transaction
// taken together, so that a replace (the row deleted and inserted again
// under its ID) is one change. Insert: no values before; Delete: none
// after.
struct HistoryEntry {
  std::string changedAt;
  std::string serverUser;
  std::string claimedUser;
  TrailAction action = TrailAction::Update;
  TrailValues before, after;
  bool operator==(const HistoryEntry&) const = default;
};

// The tables the trail covers.
bool IsTrailTable(std::string_view table);

// One of the trail's JSON objects (flat: column names to numbers, texts or
// null) into values in their order. False, with out empty, on anything else.
bool ParseTrailValues(std::string_view json, TrailValues& out);

// The trail rows of one row, oldest first, as changes, newest first. Rows
// that follow each other in one transaction by one account merge: the
// values before the first and after the last.
std::vector<HistoryEntry> MergeTrail(const std::vector<TrailRecord>& rows);

// The statement reading the trail of one row, oldest first.
std::string SelectTrailSql(std::string_view table, std::string_view rowId, const Escape& esc);

// The changes of one row of a trail table, newest first, read on the given
// connection (the server lets only accounts allowed to read the trail do
// it). 0 on success; the refusing query's value or -1, each failure logged.
// An ID of a patient, sample or analysis is its decimal number; a user's is
// the login.
int SelectHistory(MYSQL* connection, std::string_view table, std::string_view rowId,
                  std::vector<HistoryEntry>& entries);

}  // namespace kovra
