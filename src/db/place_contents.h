#pragma once
// Moving everything stored at a storage place and below it: the paths in
// use there with their sample counts, and the move itself, one transaction
// of plain updates of LOCDESCR (so the trail has a row per sample).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/statement.h"

namespace kovra {

struct PlaceCount {
  std::string path;  // a LOCDESCR text, cp1251
  uint64_t count = 0;
  bool operator==(const PlaceCount&) const = default;
};

struct PathMove {
  std::string from, to;
  uint64_t count = 0;  // the samples the user was told of
  bool operator==(const PathMove&) const = default;
};

// The rows of a place and below it: LOCDESCR starting with the path,
// compared byte for byte (the column's collation ignores letter case).
std::string PlaceContentsSql(std::string_view path, const Escape& esc, bool forUpdate);
std::string MovePathSql(const PathMove& move, const Escape& esc);

// Each LOCDESCR at and below the path with its number of samples, in
// byte order of the paths. 0, or the failure (logged).
int SelectPlaceContents(MYSQL* connection, std::string_view path, std::vector<PlaceCount>& out);

// What a move returns when the place's contents changed since the user was
// told of them: nothing was moved.
constexpr int kContentsChanged = -5;  // apart from kRowGone, kCommitUnknown and kImportCancelled

// Moves the samples of every path as planned, in one transaction: the
// place's rows are locked and must still be what `moves` counted, else
// kContentsChanged and nothing moves. 0, kContentsChanged, or the failure
// (logged; rolled back).
int MovePlaceContents(MYSQL* connection, std::string_view place, const std::vector<PathMove>& moves);

}  // namespace kovra
