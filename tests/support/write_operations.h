#pragma once
// Every write of the program that takes more than one statement, each with
// the rows it starts from, for the tests that cut such a write short (server
// killed, connection killed) or run two of them at once. A write that a page
// adds joins the list in write_operations.cpp.
#include <mysql.h>

#include <functional>
#include <string>
#include <vector>

#include "db/write_check.h"

namespace kovra::test {

// The three data tables as text, one line per row in ID order, with each ID
// replaced by its rank in its table, so rows written again under new IDs
// compare equal; an owner that is missing shows as such ("S?17").
struct TableSnapshot {
  std::vector<std::string> patients, samples, analysis;
  bool operator==(const TableSnapshot&) const = default;
};
// Read through root (database Kovra selected, or the one given).
TableSnapshot Snapshot(MYSQL* root, const std::string& database = "Kovra");
// A readable difference for a failure message; empty when equal.
std::string Difference(const TableSnapshot& expected, const TableSnapshot& actual);

struct WriteOperation {
  std::string name;
  // The rows the write starts from, into empty tables (statements on root).
  std::function<void(MYSQL* root)> seed;
  // The program's call, on LoginContext's connection and service parameters.
  std::function<int()> run;
  // The program's reading back after run returned kCommitUnknown: whether
  // what it sent is on the server.
  std::function<Landed(MYSQL* connection)> landed;
};

std::vector<WriteOperation> MultiStatementWrites();

// Empties the three data tables through root.
void EmptyDataTables(MYSQL* root);

// The rows of the seeds, for tests that take them apart.
constexpr uint64_t kSeedPatient = 1, kSeedOtherPatient = 2;
constexpr uint64_t kSeedSample = 10, kSeedBareSample = 11, kSeedOtherSample = 12;
constexpr uint64_t kSeedAnalysis = 100, kSeedSecondAnalysis = 101, kSeedOtherAnalysis = 102;
// The seeds themselves (two patients, three samples, three analyses).
void SeedRows(MYSQL* root);

}  // namespace kovra::test
