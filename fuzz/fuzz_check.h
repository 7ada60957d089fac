#pragma once
// What every fuzz target shares: a broken property is a finding (abort, so
// libFuzzer saves the input and scripts/fuzz fails).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kovra::fuzz {

[[noreturn]] inline void Broken(const char* property, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz property broken: %s\n", property);
  if (!detail.empty()) {
    std::fprintf(stderr, "  detail (%zu bytes):", detail.size());
    for (unsigned char c : detail) std::fprintf(stderr, " %02x", c);
    std::fputc('\n', stderr);
  }
  std::abort();
}

inline void Check(bool ok, const char* property, std::string_view detail = {}) {
  if (!ok) Broken(property, detail);
}

}  // namespace kovra::fuzz
