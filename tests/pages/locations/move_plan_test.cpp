/*
 * Checks the planning of a move of samples between places, with no window or database involved.
 * Stored paths with their sample counts and the set of paths in the tree go into a plan; the plan
 * then yields the question for the user and the new paths for lists already in memory. Whether a
 * target is allowed is decided separately, from the two paths alone. Paths are cp1251 and end in a
 * backslash, which keeps F1 apart from F10.
 */
#include <gtest/gtest.h>

#include "config/cp1251.h"
#include "pages/locations/move_plan.h"

namespace kovra {
namespace {

std::string P(const char* utf8) { return Cp(utf8); }

// The root itself is one of the paths, and a nested item carries the names of its parents: B
// inside A becomes \Все\A\B\.
TEST(MovePlan, TreePathsNameEveryItem) {
  const std::vector<LocationNode> tree = {{P("A"), {{P("B"), {}}}}, {P("C"), {}}};
  EXPECT_EQ(TreePaths(tree), (std::set<std::string>{P("\\Все\\"), P("\\Все\\A\\"), P("\\Все\\A\\B\\"), P("\\Все\\C\\")}));
}

// The part of a path below the source is looked up below the target; where it is missing, the
// sample goes to the nearest parent that exists there.
TEST(MovePlan, RelativePlacesKeptWhereTheTargetHasThem) {
  const std::set<std::string> tree = {P("\\Все\\"), P("\\Все\\F1\\"), P("\\Все\\F2\\"), P("\\Все\\F2\\S1\\"),
                                      P("\\Все\\F2\\S1\\B1\\")};
  const std::vector<PlaceCount> stored = {
      {P("\\Все\\F1\\"), 5},
      {P("\\Все\\F1\\S1\\B1\\"), 7},
      {P("\\Все\\F1\\S1\\B9\\"), 2},   // no B9 in F2\S1: into S1
      {P("\\Все\\F1\\S3\\B1\\"), 1},   // no S3 in F2: into F2
      {P("\\Все\\F10\\"), 4},          // looks alike, is elsewhere
  };
  const MovePlan plan = PlanMove(P("\\Все\\F1\\"), P("\\Все\\F2\\"), stored, tree);
  // 5 + 7 + 2 + 1 = 15; the 4 samples of F10 are not counted.
  EXPECT_EQ(plan.total, 15u);
  EXPECT_EQ(plan.moves, (std::vector<PathMove>{{P("\\Все\\F1\\"), P("\\Все\\F2\\"), 5},
                                               {P("\\Все\\F1\\S1\\B1\\"), P("\\Все\\F2\\S1\\B1\\"), 7},
                                               {P("\\Все\\F1\\S1\\B9\\"), P("\\Все\\F2\\S1\\"), 2},
                                               {P("\\Все\\F1\\S3\\B1\\"), P("\\Все\\F2\\"), 1}}));
  // Holds the moves whose inner place had to be shortened; they also stay in plan.moves.
  EXPECT_EQ(plan.notKept, (std::vector<PathMove>{plan.moves[2], plan.moves[3]}));

  const std::string q = MoveQuestion(plan);
  // rfind with position 0 can match only at the start, so this tests the beginning and leaves the
  // rest of the text to the checks below.
  EXPECT_EQ(q.rfind("Переместить все образцы места\n\\Все\\F1\\\nи мест внутри него в\n\\Все\\F2\\?\n\n"
                    "Образцов: 15, мест с образцами: 4.",
                    0),
            0u)
      << q;
  EXPECT_NE(q.find("\\Все\\F1\\S1\\B9\\ → \\Все\\F2\\S1\\ (2)"), std::string::npos) << q;
  EXPECT_NE(q.find("\\Все\\F1\\S3\\B1\\ → \\Все\\F2\\ (1)"), std::string::npos) << q;
  EXPECT_EQ(q.find("F2\\S1\\B1\\ ("), std::string::npos) << q;  // kept places are not listed
}

// A results window's copies follow the move; others stay.
TEST(MovePlan, ListsOfSamplesFollowTheMove) {
  MovePlan plan;
  plan.moves = {{P("\\Все\\A\\"), P("\\Все\\B\\"), 1}, {P("\\Все\\A\\x\\"), P("\\Все\\B\\x\\"), 1},
                {P("\\Все\\A\\y\\"), P("\\Все\\B\\"), 1}};
  std::vector<SampleRecord> samples(5);
  const char* before[] = {"\\Все\\A\\", "\\Все\\A\\x\\", "\\Все\\A\\y\\", "\\Все\\AB\\", ""};
  const char* after[] = {"\\Все\\B\\", "\\Все\\B\\x\\", "\\Все\\B\\", "\\Все\\AB\\", ""};
  for (size_t i = 0; i < samples.size(); ++i) samples[i].LOCDESCR = P(before[i]);
  // Returns how many samples changed: three paths are sources in the plan, while AB and the empty
  // path match none.
  EXPECT_EQ(ApplyMove(plan, samples), 3);
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(samples[i].LOCDESCR, P(after[i])) << i;
  EXPECT_EQ(ApplyMove(plan, samples), 0);  // B is no source
}

// None of the eleven inner places exists in B, so none is kept. The question names x0 to x7 and
// sums up the rest: 11 - 8 = 3.
TEST(MovePlan, ManyPlacesListedBriefly) {
  std::vector<PlaceCount> stored;
  for (int i = 0; i < 11; ++i) stored.push_back({P("\\Все\\A\\") + "x" + std::to_string(i) + "\\", 1});
  const MovePlan plan = PlanMove(P("\\Все\\A\\"), P("\\Все\\B\\"), stored, {P("\\Все\\"), P("\\Все\\B\\")});
  const std::string q = MoveQuestion(plan);
  EXPECT_NE(q.find("\nи еще мест: 3."), std::string::npos) << q;
  EXPECT_EQ(q.find("x8\\ →"), std::string::npos) << q;
}

// Moving up to a parent or to the root is allowed, and AB is a neighbour of A despite the common
// beginning. The root as a source contains any target, so it is refused like a move into itself.
TEST(MovePlan, RefusedTargets) {
  struct Case {
    const char* from;
    const char* to;
    const char* refusal;  // null: allowed
  };
  const Case cases[] = {
      {"\\Все\\A\\", "\\Все\\B\\", nullptr},
      {"\\Все\\A\\", "\\Все\\", nullptr},
      {"\\Все\\A\\B\\", "\\Все\\A\\", nullptr},
      {"\\Все\\A\\", "\\Все\\AB\\", nullptr},
      {"\\Все\\A\\", "\\Все\\A\\", "Образцы уже находятся в этом месте."},
      {"\\Все\\A\\", "\\Все\\A\\B\\", "Нельзя переместить содержимое места внутрь него самого."},
      {"\\Все\\", "\\Все\\A\\", "Нельзя переместить содержимое места внутрь него самого."},
      {"\\Все\\A\\", "\\", "Выберите место, куда переместить образцы."},
      {"\\Все\\A\\", "", "Выберите место, куда переместить образцы."},
  };
  for (const Case& c : cases) {
    const auto r = MoveRefusal(P(c.from), P(c.to));
    EXPECT_EQ(r.has_value(), c.refusal != nullptr) << c.from << " " << c.to;
    if (r && c.refusal) {
      EXPECT_EQ(*r, c.refusal);
    }
  }
}

}  // namespace
}  // namespace kovra
