// MaskMatch against a plain reference: "*" any run, "?" one character, "+"
// one or more, every other byte itself with А-Я and A-Z folded; matched by
// the textbook table over (mask position, text position).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "config/cp1251.h"
#include "controls/matching.h"
#include "fuzz_check.h"
#include "mask_split.h"

using namespace kovra;

namespace {

// The textbook table, filled from its last row: can(i, j) when mask[i...]
// matches text[j...]. "+" (one character, then what "*" takes) is the "or"
// of the next row beyond j, kept as the row is filled. Left out of the
// coverage instrumentation: the reference is the target's own.
KOVRA_FUZZ_UNCOVERED bool Reference(std::string_view text, std::string_view mask) {
  const size_t n = text.size(), m = mask.size(), w = n + 1;
  static std::vector<char> table;
  table.assign((m + 1) * w, 0);
  auto can = [&](size_t i, size_t j) -> char& { return table[i * w + j]; };
  const auto& lower = LowerCaseTable();
  auto same = [&](char a, char b) { return lower[static_cast<unsigned char>(a)] == lower[static_cast<unsigned char>(b)]; };
  can(m, n) = 1;
  for (size_t i = m; i-- > 0;) {
    bool later = false;  // any can(i + 1, k) for k > j
    for (size_t j = n + 1; j-- > 0;) {
      const char c = mask[i];
      bool ok = false;
      if (c == '*') {
        ok = can(i + 1, j) || (j < n && can(i, j + 1));
      } else if (c == '+') {
        ok = later;
      } else if (j < n) {
        ok = (c == '?' || same(c, text[j])) && can(i + 1, j + 1);
      }
      can(i, j) = ok;
      later = later || can(i + 1, j);
    }
  }
  return can(0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [mask, text] = fuzz::SplitMaskAndText(data, size);
  if (mask.size() > 300 || text.size() > 300) return 0;
  fuzz::Check(MaskMatch(text, mask) == Reference(text, mask), "MaskMatch agrees with the reference",
              std::string_view(reinterpret_cast<const char*>(data), size));
  // A text always matches itself when it holds no wildcard.
  if (text.find_first_of("*?+") == std::string_view::npos)
    fuzz::Check(MaskMatch(text, text), "a plain text matches itself", text);
  return 0;
}
