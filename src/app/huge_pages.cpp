/*
 * Tunes glibc's heap through GLIBC_TUNABLES and mallopt. SetUpHeap may replace the process with a
 * fresh start of itself, so nothing done before it survives; ReleaseFreedHeap later trims what has
 * piled up.
 */
#include "app/huge_pages.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace kovra {

bool HasTunable(const char* tunables, std::string_view name) {
  const std::string_view all = tunables ? tunables : "";
  // Tunables are name=value pairs joined by colons.
  for (size_t at = 0; at <= all.size();) {
    // The last pair has no colon, so the minimum ends it at the string's end. For "a=1:b=2" the
    // pairs start at 0 and 4, then at = 8 exceeds 7 and the loop stops.
    const size_t end = std::min(all.find(':', at), all.size());
    const std::string_view pair = all.substr(at, end - at);
    if (pair.substr(0, pair.find('=')) == name) return true;
    at = end + 1;
  }
  return false;
}

std::string TunablesWithHugePages(const char* current) {
  constexpr std::string_view kName = "glibc.malloc.hugetlb";
  if (HasTunable(current, kName)) return {};
  std::string out(current ? current : "");
  if (!out.empty()) out += ':';
  return out.append(kName).append("=1");
}

namespace {

void StartWithHugePageHeap(char** argv) {
  const std::string tunables = TunablesWithHugePages(std::getenv("GLIBC_TUNABLES"));
  if (tunables.empty() || setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
  // By its own path, not /proc/self/exe: the process keeps its name ("kovra").
  char self[4096];
  // readlink adds no terminator, hence the byte held back.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  self[n] = '\0';
  // Returns only on failure, and SetUpHeap then carries on in this process.
  execv(self, argv);
}

}  // namespace

void SetUpHeap(char** argv) {
  StartWithHugePageHeap(argv);
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (!HasTunable(tunables, "glibc.malloc.trim_threshold")) mallopt(M_TRIM_THRESHOLD, kKeptWhileBusy);
  if (!HasTunable(tunables, "glibc.malloc.mmap_threshold"))
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestHeapBlock));
  if (!HasTunable(tunables, "glibc.malloc.arena_max")) mallopt(M_ARENA_MAX, 1);
}

void ReleaseFreedHeap() {
  // A user who chose glibc's trimming has it as they chose.
  if (HasTunable(std::getenv("GLIBC_TUNABLES"), "glibc.malloc.trim_threshold")) return;
  // fordblks is the total of free bytes in the heap.
  if (mallinfo2().fordblks > kKeptFreeHeap) malloc_trim(0);
}

}  // namespace kovra
