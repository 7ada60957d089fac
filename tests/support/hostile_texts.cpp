/*
 * Builds the hostile texts from a corpus file, one per line that doesn't start with '#'. Ordinary
 * lines pass through Unescape, while the @limit and @beyond lines are replaced by generated texts
 * sized to the caller's column. An unreadable file, a bad escape or a character outside cp1251
 * throws, so a damaged corpus can't quietly shrink the tests.
 */
#include "hostile_texts.h"

#include <fstream>
#include <stdexcept>

#include "config/cp1251.h"

namespace kovra::test {
namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  throw std::runtime_error("hostile-texts.txt: bad \\x escape");
}

// A corpus line to cp1251: UTF-8 runs converted, escapes taken as bytes.
std::string Unescape(const std::string& line) {
  // Plain characters collect in run because a UTF-8 character may span several bytes and must be
  // converted whole. For ab\x27c, "ab" is converted, byte 2 * 16 + 7 = 39 is added unconverted,
  // then "c" is converted.
  std::string out, run;
  auto flush = [&] {
    auto cp = Utf8ToCp1251(run);
    if (!cp) throw std::runtime_error("hostile-texts.txt: not cp1251: " + run);
    out += *cp;
    run.clear();
  };
  for (size_t i = 0; i < line.size(); ++i) {
    // A lone backslash at the end of the line counts as plain text.
    if (line[i] != '\\' || i + 1 >= line.size()) {
      run += line[i];
      continue;
    }
    flush();
    char e = line[++i];
    switch (e) {
      case '\\': out += '\\'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'x':
        if (i + 2 >= line.size()) throw std::runtime_error("hostile-texts.txt: short \\x escape");
        out += static_cast<char>(Hex(line[i + 1]) * 16 + Hex(line[i + 2]));
        i += 2;
        break;
      default: throw std::runtime_error(std::string("hostile-texts.txt: unknown escape \\") + e);
    }
  }
  flush();
  return out;
}

}  // namespace

std::string HostileTextOfLength(size_t n) {
  // Repeated from its start as often as needed, so with a limit of 10 the @beyond text is the
  // @limit text plus one byte.
  static const std::string pattern = Cp("'\"\\%_*?+.[]Ёя\r\n") + "\x01";
  std::string s;
  s.reserve(n);
  while (s.size() < n) s += pattern[s.size() % pattern.size()];
  return s;
}

std::vector<HostileText> HostileTexts(size_t limit) {
  std::ifstream f(KOVRA_TEST_DATA_DIR "/hostile-texts.txt", std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " KOVRA_TEST_DATA_DIR "/hostile-texts.txt");
  std::vector<HostileText> out;
  std::string line;
  while (std::getline(f, line)) {
    // An empty line is not skipped: it yields an empty text.
    if (line.starts_with("#")) continue;
    if (line == "@limit") out.push_back({HostileTextOfLength(limit), line, false});
    else if (line == "@beyond") out.push_back({HostileTextOfLength(limit + 1), line, true});
    else out.push_back({Unescape(line), line, false});
  }
  return out;
}

}  // namespace kovra::test
