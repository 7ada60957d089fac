/*
 * Works out, without touching the database or the screen, where each stored path goes when a
 * place's contents move, and words the question about it. PlanMove swaps the source prefix for the
 * target and shortens the result to what the tree has; ApplyMove repeats the plan on records
 * already in memory. The prefix arithmetic relies on paths that end with a backslash.
 */
#include "pages/locations/move_plan.h"

#include "config/cp1251.h"

namespace kovra {
namespace {

constexpr size_t kListedPlaces = 8;

// Walks depth first. `parent` must already end with a backslash, since the name is appended
// directly.
void AddPaths(const std::vector<LocationNode>& nodes, const std::string& parent, std::set<std::string>& out) {
  for (const LocationNode& n : nodes) {
    const std::string path = parent + n.name + "\\";
    out.insert(path);
    AddPaths(n.children, path, out);
  }
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The deepest path of the tree on the way from `to` down to `wanted`.
std::string DeepestPresent(const std::string& to, const std::string& wanted, const std::set<std::string>& tree) {
  // With `to` "\Все\B\", `wanted` "\Все\B\X\Y\" and a tree that has X but not Y, the first step
  // "\Все\B\X\" is kept, the second is missing, and the result is "\Все\B\X\". When `wanted`
  // equals `to` the loop never runs.
  std::string best = to;
  for (size_t at = wanted.find('\\', to.size()); at != std::string::npos; at = wanted.find('\\', at + 1)) {
    const std::string step = wanted.substr(0, at + 1);
    if (!tree.count(step)) break;
    best = step;
  }
  return best;
}

std::string Utf8(std::string_view cp1251) { return Cp1251ToUtf8(cp1251); }

}  // namespace

std::set<std::string> TreePaths(const std::vector<LocationNode>& belowRoot) {
  const std::string root = LocationPathOf({kLocationRootText});
  std::set<std::string> out{root};
  AddPaths(belowRoot, root, out);
  return out;
}

std::optional<std::string> MoveRefusal(std::string_view from, std::string_view to) {
  if (to.size() < 2 || to.back() != '\\') return "Выберите место, куда переместить образцы.";
  if (from == to) return "Образцы уже находятся в этом месте.";
  // The closing backslash keeps this to whole names: "\Все\A\" is no prefix of "\Все\AB\". Moving
  // up to a parent place is allowed.
  if (StartsWith(to, from)) return "Нельзя переместить содержимое места внутрь него самого.";
  return std::nullopt;
}

MovePlan PlanMove(std::string_view from, std::string_view to, const std::vector<PlaceCount>& stored,
                  const std::set<std::string>& treePaths) {
  MovePlan plan{std::string(from), std::string(to), {}, 0, {}};
  for (const PlaceCount& p : stored) {
    if (!StartsWith(p.path, from)) continue;
    // From "\Все\A\" to "\Все\B\", the path "\Все\A\X\" becomes "\Все\B\X\".
    const std::string wanted = plan.to + p.path.substr(from.size());
    const std::string placed = DeepestPresent(plan.to, wanted, treePaths);
    PathMove m{p.path, placed, p.count};
    plan.moves.push_back(m);
    plan.total += p.count;
    if (placed != wanted) plan.notKept.push_back(m);
  }
  return plan;
}

int ApplyMove(const MovePlan& plan, std::vector<SampleRecord>& samples) {
  int changed = 0;
  for (SampleRecord& s : samples)
    for (const PathMove& m : plan.moves)
      if (s.LOCDESCR == m.from && m.from != m.to) {
        s.LOCDESCR = m.to;
        ++changed;
        // One move per sample. A move up can put a sample on a path that is itself the source of
        // another move, and going on would carry it further.
        break;
      }
  return changed;
}

std::string MoveQuestion(const MovePlan& plan) {
  std::string q = "Переместить все образцы места\n" + Utf8(plan.from) + "\nи мест внутри него в\n" + Utf8(plan.to) +
                  "?\n\nОбразцов: " + std::to_string(plan.total) + ", мест с образцами: " +
                  std::to_string(plan.moves.size()) + ".";
  if (plan.notKept.empty()) {
    if (plan.moves.size() > 1) q += "\nКаждый образец займет то же место внутри нового.";
    return q;
  }
  q += "\n\nВ новом месте нет таких мест, как у части образцов; они будут помещены так:";
  for (size_t i = 0; i < plan.notKept.size() && i < kListedPlaces; ++i) {
    const PathMove& m = plan.notKept[i];
    q += "\n" + Utf8(m.from) + " → " + Utf8(m.to) + " (" + std::to_string(m.count) + ")";
  }
  // With 10 such places, 8 are listed and this line says 2 more.
  if (plan.notKept.size() > kListedPlaces)
    q += "\nи еще мест: " + std::to_string(plan.notKept.size() - kListedPlaces) + ".";
  return q;
}

}  // namespace kovra
