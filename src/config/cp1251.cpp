/*
 * Converts text between UTF-8 and the one-byte cp1251 encoding, and compares cp1251 text without
 * regard to case. NextCodePoint decodes and ByteOf looks up the byte on the way in; kHigh and
 * PutUtf8 do the reverse. Conversion to UTF-8 always succeeds, while the other direction can fail
 * on malformed input or a character cp1251 lacks, which the callers report in different ways. The
 * case functions share one 256-entry table and expect cp1251 bytes, not UTF-8.
 */
#include "config/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace kovra {
namespace {

// Unicode code points of bytes 0x80..0xFF.
constexpr std::array<char32_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Writes c (below U+10000) as UTF-8 at o; returns the end.
char* PutUtf8(char* o, char32_t c) {
  // U+0416 takes the two-byte branch: 0xC0 | 0x10 and 0x80 | 0x16 give D0 96.
  if (c < 0x80) {
    *o++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *o++ = static_cast<char>(0xC0 | (c >> 6));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *o++ = static_cast<char>(0xE0 | (c >> 12));
    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return o;
}

// Decodes one UTF-8 character at i; returns false on a malformed sequence.
// An overlong form (C0 AF for "/"), a surrogate or a value beyond U+10FFFF
// is malformed: it would let a character in that no check of it sees.
bool NextCodePoint(std::string_view s, size_t& i, char32_t& c) {
  auto b = static_cast<unsigned char>(s[i]);
  int extra = 0;
  if (b < 0x80) { c = b; }
  else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
  else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
  else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
  else return false;
  for (int k = 1; k <= extra; ++k) {
    // A sequence cut off by the end of the text is malformed, and s must not be read past its end.
    if (i + k >= s.size()) return false;
    auto n = static_cast<unsigned char>(s[i + k]);
    if ((n & 0xC0) != 0x80) return false;
    c = (c << 6) | (n & 0x3F);
  }
  // The smallest value that needs each number of extra bytes. C0 AF decodes to 0x2F with one extra
  // byte, which is below 0x80 and so rejected.
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (c < kLeast[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
  // i moves only on success; after a failure it still points at the bad sequence, so a loop that
  // continued without advancing would never end.
  i += extra + 1;
  return true;
}

int ByteOf(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  // А–я (U+0410–U+044F) are 0xC0–0xFF in order: most of a Russian text
  // without a search.
  if (c >= 0x0410 && c <= 0x044F) return static_cast<int>(0xC0 + (c - 0x0410));
  // Only the first 64 entries need a search, as the rest are the range handled above. U+0401 is
  // found at index 0x28 and gives 0xA8.
  for (size_t k = 0; k < 0x40; ++k)
    if (kHigh[k] == c) return static_cast<int>(0x80 + k);
  return -1;
}

}  // namespace

// Both conversions write into a string sized for the longest result and cut
// it to what was written: no growth check per byte.
std::string Cp1251ToUtf8(std::string_view cp1251) {
  // Three bytes are enough for each input byte, because every entry of kHigh is below U+10000.
  std::string out(cp1251.size() * 3, '\0');
  char* o = out.data();
  for (char ch : cp1251) {
    auto b = static_cast<unsigned char>(ch);
    o = PutUtf8(o, b < 0x80 ? char32_t(b) : kHigh[b - 0x80]);
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::optional<std::string> Utf8ToCp1251(std::string_view utf8) {
  // Each character takes at least one UTF-8 byte and yields exactly one here, so the output never
  // outgrows the input.
  std::string out(utf8.size(), '\0');
  size_t i = 0, n = 0;
  while (i < utf8.size()) {
    char32_t c;
    if (!NextCodePoint(utf8, i, c)) return std::nullopt;
    int b = ByteOf(c);
    if (b < 0) return std::nullopt;
    out[n++] = static_cast<char>(b);
  }
  out.resize(n);
  return out;
}

// For texts fixed in the program: a failure is thrown as a logic error. Text that may hold other
// characters belongs in Utf8ToCp1251, whose nullopt can be handled.
std::string Cp(std::string_view utf8) {
  auto r = Utf8ToCp1251(utf8);
  if (!r) throw std::logic_error("fixed text not representable in cp1251");
  return *r;
}

std::string FirstNonCp1251(std::string_view utf8) {
  size_t i = 0;
  while (i < utf8.size()) {
    size_t start = i;
    char32_t c;
    // A malformed sequence has no known length, so just its first byte is returned; a valid but
    // unsupported character is returned whole. An empty result means that the text converts.
    if (!NextCodePoint(utf8, i, c)) return std::string(utf8.substr(start, 1));
    if (ByteOf(c) < 0) return std::string(utf8.substr(start, i - start));
  }
  return {};
}

std::optional<std::string> FileNameToCp1251(std::string_view onDisk) {
  bool valid = true;
  for (size_t i = 0; i < onDisk.size() && valid;) {
    char32_t c;
    valid = NextCodePoint(onDisk, i, c);
  }
  // A name that is not valid UTF-8 throughout is taken to be cp1251 bytes already. A valid one may
  // still give nullopt, when it holds a character cp1251 lacks.
  if (!valid) return std::string(onDisk);
  return Utf8ToCp1251(onDisk);
}

std::string Cp1251ToFileName(std::string_view cp1251) { return Cp1251ToUtf8(cp1251); }

const std::array<unsigned char, 256>& LowerCaseTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c + 32);
    // Capital А to Я lie 32 below their small letters, as in ASCII. Letters outside both ranges,
    // such as Ё at 0xA8, map to themselves.
    for (int c = 0xC0; c <= 0xDF; ++c) t[c] = static_cast<unsigned char>(c + 32);
    return t;
  }();
  return table;
}

char LowerCp1251(char c) {
  // The cast keeps the index within 0 to 255; a Cyrillic byte would be negative where char is
  // signed.
  return static_cast<char>(LowerCaseTable()[static_cast<unsigned char>(c)]);
}

void ToLowerCp1251(std::string& text) {
  for (char& c : text) c = LowerCp1251(c);
}

// Orders by lowered byte value, and only the sign of the result matters: "B" against "a" gives 98
// - 97 = 1. When one text begins the other, the shorter comes first.
int CompareIgnoringCase(std::string_view a, std::string_view b) {
  const auto& t = LowerCaseTable();
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = t[static_cast<unsigned char>(a[i])], y = t[static_cast<unsigned char>(b[i])];
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace kovra
