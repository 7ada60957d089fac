#pragma once
// Where the samples of a storage place go when its contents move to
// another place: each keeps its place relative to the moved one where the
// target has the same places below it, else goes to the deepest of them
// the target has. Paths are LOCDESCR texts ("\Все\A\B\", cp1251).
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "controls/location_paths.h"
#include "db/place_contents.h"
#include "db/records.h"

namespace kovra {

// The paths of the root and of every item below it.
std::set<std::string> TreePaths(const std::vector<LocationNode>& belowRoot);

struct MovePlan {
  std::string from, to;
  std::vector<PathMove> moves;  // one per path in use, in the order read
  uint64_t total = 0;
  // The moves whose relative place the target lacks.
  std::vector<PathMove> notKept;
};

// Why the contents of `from` cannot go to `to` (UTF-8): the same place, or
// a place inside it.
std::optional<std::string> MoveRefusal(std::string_view from, std::string_view to);

MovePlan PlanMove(std::string_view from, std::string_view to, const std::vector<PlaceCount>& stored,
                  const std::set<std::string>& treePaths);

// The samples of a list (a results window's) that the move took, at their
// new places; how many changed.
int ApplyMove(const MovePlan& plan, std::vector<SampleRecord>& samples);

// The question before the move (UTF-8): how many samples, from where to
// where, and where those go whose places the target lacks (the first few,
// then how many more).
std::string MoveQuestion(const MovePlan& plan);

}  // namespace kovra
