#pragma once
// What every fuzz target shares: a broken property is a finding (abort, so
// libFuzzer saves the input and scripts/fuzz fails).
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

// A target's own checks that walk large structures: left out of the
// coverage instrumentation, which would otherwise cost most of the time of
// each input without guiding the fuzzer toward anything in the code under
// test.
#define KOVRA_FUZZ_UNCOVERED __attribute__((no_sanitize("coverage")))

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
// (the text outlives every static, so the handler can still use it). In
// memory (/dev/shm) where there is such a file system: targets that make
// files and folders on every input run several times faster there.
inline const std::string& ScratchFolder() {
  static const std::string* folder = [] {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "kovra-fuzz-XXXXXX").string();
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
