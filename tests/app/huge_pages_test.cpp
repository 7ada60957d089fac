#include "app/huge_pages.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

TEST(HugePages, TunableAddedOnceAndAUsersOwnValueKept) {
  struct Case {
    const char* current;
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, "glibc.malloc.hugetlb=1"},
      {"", "glibc.malloc.hugetlb=1"},
      {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
      // Already there, whatever its value or place: nothing to do (no second start).
      {"glibc.malloc.hugetlb=1", ""},
      {"glibc.malloc.hugetlb=0", ""},
      {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", ""},
      // A longer name that begins the same is another tunable.
      {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TunablesWithHugePages(c.current), c.expected) << (c.current ? c.current : "(unset)");
}

// The freed heap is kept unless the user chose how much glibc keeps.
TEST(HugePages, AUsersOwnTrimThresholdIsFound) {
  struct Case {
    const char* tunables;
    bool has;
  } const cases[] = {
      {nullptr, false},
      {"glibc.malloc.hugetlb=1", false},
      {"glibc.malloc.hugetlb=1:glibc.malloc.trim_threshold=0", true},
      {"glibc.malloc.trim_threshold=131072", true},
      {"glibc.malloc.trim_threshold_x=1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HasTunable(c.tunables, "glibc.malloc.trim_threshold"), c.has) << (c.tunables ? c.tunables : "(unset)");
}

}  // namespace
}  // namespace kovra
