#pragma once
// The hostile texts of tests/data/hostile-texts.txt, as cp1251 bytes: for the
// statement tests of every stored text, and for widget tests that type them
// into the editors' fields.
#include <cstddef>
#include <string>
#include <vector>

namespace kovra::test {

struct HostileText {
  std::string text;   // cp1251
  std::string label;  // the corpus line, for failure messages
  bool tooLong = false;  // @beyond: one byte more than the column holds
};

// The corpus; @limit and @beyond made for a column that holds `limit` bytes.
std::vector<HostileText> HostileTexts(size_t limit);

// A text of exactly n bytes made of quotes, backslashes, wildcards and
// Cyrillic letters.
std::string HostileTextOfLength(size_t n);

}  // namespace kovra::test
