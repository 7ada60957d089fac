/*
 * Counts the samples stored under a path and moves them to new paths. Both public calls count
 * through ReadCounts, one with a plain grouped read and the other with locked rows. The move runs
 * counting, comparison and updates in one transaction, so the locks taken while counting last
 * until the updates are done.
 */
#include "db/place_contents.h"

#include <map>

#include "config/numbers.h"
#include "db/dblog.h"

namespace kovra {
namespace {

constexpr char kSelectFailed[] = "Failed to select storage places";
constexpr char kMoveFailed[] = "Error in location updating";

int ReadCounts(MYSQL* c, std::string_view path, bool forUpdate, std::map<std::string, uint64_t>& counts) {
  Result r;
  const int rc = Select(c, PlaceContentsSql(path, EscapeOn(c), forUpdate), kSelectFailed, forUpdate ? 1 : 2, r);
  if (rc != 0) return rc;
  return ForEachRow(r, [&](MYSQL_ROW row) {
    const std::string p = row[0] ? row[0] : "";
    // The locking read returns one row per sample, so each adds 1; the grouped read brings its
    // number in the second column.
    counts[p] += forUpdate ? 1 : U64OrZero(row[1]);
    return 0;
  });
}

}  // namespace

std::string PlaceContentsSql(std::string_view path, const Escape& esc, bool forUpdate) {
  // LEFT counts characters: one byte each in cp1251.
  if (forUpdate)
    return SqlFormat("SELECT LOCDESCR FROM samples WHERE BINARY LEFT(LOCDESCR, %u) = '%s' FOR UPDATE;",
                     {path.size(), esc(path)});
  return SqlFormat(
      "SELECT LOCDESCR, COUNT(*) FROM samples WHERE BINARY LEFT(LOCDESCR, %u) = '%s' GROUP BY BINARY LOCDESCR;",
      {path.size(), esc(path)});
}

std::string MovePathSql(const PathMove& move, const Escape& esc) {
  return SqlFormat("UPDATE samples SET LOCDESCR = '%s' WHERE BINARY LOCDESCR = '%s';", {esc(move.to), esc(move.from)});
}

int SelectPlaceContents(MYSQL* c, std::string_view path, std::vector<PlaceCount>& out) {
  out.clear();
  std::map<std::string, uint64_t> counts;
  const int rc = ReadCounts(c, path, false, counts);
  if (rc != 0) return rc;
  for (auto& [p, n] : counts) out.push_back({p, n});
  return 0;
}

int MovePlaceContents(MYSQL* c, std::string_view place, const std::vector<PathMove>& moves) {
  return InTransaction(c, [&]() -> int {
    std::map<std::string, uint64_t> now;
    if (const int rc = ReadCounts(c, place, true, now); rc != 0) return rc;
    std::map<std::string, uint64_t> told;
    for (const PathMove& m : moves) told[m.from] = m.count;
    // The maps differ on a new path, a vanished one or another count: 3 told and 4 found stops the
    // move. Paths that stay where they are must be in moves too.
    if (now != told) {
      LogLine("Storage place contents changed before the move");
      return kContentsChanged;
    }
    for (const PathMove& m : moves) {
      if (m.from == m.to) continue;
      if (const int rc = Execute(c, MovePathSql(m, EscapeOn(c)), kMoveFailed); rc != 0) return rc;
    }
    return 0;
  });
}

}  // namespace kovra
