#include "app/huge_pages.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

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

// The bytes of this process in memory.
size_t Resident() {
  size_t size = 0, pages = 0;
  std::ifstream("/proc/self/statm") >> size >> pages;
  return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// A closed window's records stay for the next search; when the program
// releases the freed heap, a big search's go back to the kernel and a small
// one's stay.
TEST(HugePages, FreedHeapKeptUntilReleasedWhenLarge) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer keeps a heap of its own";
#else
  if (HasTunable(std::getenv("GLIBC_TUNABLES"), "glibc.malloc.trim_threshold")) GTEST_SKIP() << "the user's own";
  // What SetUpHeap sets, without its second start.
  mallopt(M_TRIM_THRESHOLD, kKeptWhileBusy);
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestHeapBlock));
  constexpr size_t kBlock = size_t{1} << 20, kSlack = size_t{32} << 20;
  struct Case {
    size_t blocks;
    bool givenBack;
  } const cases[] = {{kKeptFreeHeap / kBlock / 2, false}, {kKeptFreeHeap / kBlock * 2, true}};
  for (const Case& c : cases) {
    ReleaseFreedHeap();
    std::vector<void*> records;
    records.reserve(c.blocks);
    for (size_t i = 0; i < c.blocks; ++i) records.push_back(std::memset(std::malloc(kBlock), 1, kBlock));
    const size_t inUse = Resident();
    for (void* r : records) std::free(r);
    const size_t kept = Resident();
    EXPECT_GE(kept + kSlack, inUse) << c.blocks << " MB freed: given back at once";
    ReleaseFreedHeap();
    const size_t released = Resident();
    if (c.givenBack)
      EXPECT_LE(released + c.blocks * kBlock - kSlack, kept) << c.blocks << " MB freed: not given back";
    else
      EXPECT_GE(released + kSlack, kept) << c.blocks << " MB freed: given back";
  }
#endif
}

}  // namespace
}  // namespace kovra
