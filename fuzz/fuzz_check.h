#pragma once
// What every fuzz target shares: a broken property is a finding (abort, so
// libFuzzer saves the input and scripts/fuzz fails).
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// White space as isspace takes it in the "C" locale.
inline bool White(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

inline void Check(bool ok, const char* property, std::string_view detail = {}) {
  if (!ok) Broken(property, detail);
}

// A temporary folder made on first use and removed at the end of the run
// (the text outlives every static, so the handler can still use it).
inline const std::string& ScratchFolder() {
  static const std::string* folder = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kovra-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchFolder(), ec);
    });
    return new std::string(tmpl);
  }();
  return *folder;
}

}  // namespace kovra::fuzz
