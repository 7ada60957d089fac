#include "app/huge_pages.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace kovra {

std::string TunablesWithHugePages(const char* current) {
  constexpr std::string_view kName = "glibc.malloc.hugetlb";
  const std::string_view now = current ? current : "";
  // Tunables are name=value pairs joined by colons.
  for (size_t at = 0; at <= now.size();) {
    const size_t end = std::min(now.find(':', at), now.size());
    const std::string_view pair = now.substr(at, end - at);
    if (pair.substr(0, pair.find('=')) == kName) return {};
    at = end + 1;
  }
  std::string out(now);
  if (!out.empty()) out += ':';
  return out.append(kName).append("=1");
}

void StartWithHugePageHeap(char** argv) {
  const std::string tunables = TunablesWithHugePages(std::getenv("GLIBC_TUNABLES"));
  if (tunables.empty() || setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
  // By its own path, not /proc/self/exe: the process keeps its name ("kovra").
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  self[n] = '\0';
  execv(self, argv);
}

}  // namespace kovra
