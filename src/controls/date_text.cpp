#include "controls/date_text.h"

#include <array>

namespace kovra {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One number as the formatted input reads it: blanks, an optional sign, at
// least one digit. Numbers of any length are read; the value keeps its low
// 32 bits, so the signed and the unsigned reading take the same texts.
bool ReadNumber(std::string_view s, size_t& i, uint32_t& value) {
  size_t j = i;
  while (j < s.size() && IsBlank(s[j])) ++j;
  bool negative = false;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) negative = s[j++] == '-';
  if (j >= s.size() || !IsDigit(s[j])) return false;
  uint32_t v = 0;
  for (; j < s.size() && IsDigit(s[j]); ++j) v = v * 10u + static_cast<uint32_t>(s[j] - '0');
  value = negative ? 0u - v : v;
  i = j;
  return true;
}

// Reads numbers into out following a pattern: 'n' a number, '+' one or more
// blanks, '*' any blanks, any other character itself. Returns how many
// numbers were stored; each is stored as soon as it is read.
template <size_t N>
size_t Scan(std::string_view text, std::string_view pattern, std::array<uint32_t*, N> out) {
  size_t i = 0, stored = 0;
  for (char p : pattern) {
    if (p == 'n') {
      if (stored == N || !ReadNumber(text, i, *out[stored])) break;
      ++stored;
    } else if (p == '+' || p == '*') {
      size_t start = i;
      while (i < text.size() && IsBlank(text[i])) ++i;
      if (p == '+' && i == start) break;
    } else {
      if (i >= text.size() || text[i] != p) break;
      ++i;
    }
  }
  return stored;
}

DbDate FromUnsigned(const UnsignedDate& u) {
  return {static_cast<int32_t>(u.year), static_cast<int32_t>(u.month), static_cast<int32_t>(u.day)};
}

UnsignedDate ToUnsigned(const DbDate& d) {
  return {static_cast<uint32_t>(d.year), static_cast<uint32_t>(d.month), static_cast<uint32_t>(d.day)};
}

std::string TextOf(const DbDate& d) { return DateText(d.day, d.month, d.year); }

}  // namespace

std::string DateText(int32_t day, int32_t month, int32_t year) {
  return std::to_string(day) + "." + std::to_string(month) + "." + std::to_string(year);
}

std::string SetDateFieldText(const DbDate& date) {
  return TextOf(date == DbDate{} ? DbDate{1900, 1, 1} : date);
}

std::string SetIntervalFieldText(const DbDate& from, const DbDate& to) {
  return SetDateFieldText(from) + "-" + TextOf(to);
}

bool ParseDateFieldText(std::string_view text, UnsignedDate& d) {
  // The blank form needs a blank between the numbers, so "5-3-2012" is read
  // by the dash form as 5, 3, 2012 rather than as 5, -3, -2012.
  for (std::string_view pattern : {"n.n.n", "n+n+n", "n-n-n"})
    if (Scan<3>(text, pattern, {&d.day, &d.month, &d.year}) == 3) return true;
  return false;
}

bool ParseDateFieldText(std::string_view text, DbDate& date) {
  UnsignedDate u = ToUnsigned(date);
  bool ok = ParseDateFieldText(text, u);
  date = FromUnsigned(u);
  return ok;
}

bool ParseIntervalFieldText(std::string_view text, UnsignedDate& from, UnsignedDate& to) {
  std::string blanks(text);
  for (char& c : blanks)
    if (c == '[' || c == ']' || c == '-' || c == '.') c = ' ';
  return Scan<6>(blanks, "n*n*n*n*n*n",
                 {&from.day, &from.month, &from.year, &to.day, &to.month, &to.year}) == 6;
}

bool ParseIntervalFieldText(std::string_view text, DbDate& from, DbDate& to) {
  UnsignedDate f = ToUnsigned(from), t = ToUnsigned(to);
  bool ok = ParseIntervalFieldText(text, f, t);
  from = FromUnsigned(f), to = FromUnsigned(t);
  return ok;
}

}  // namespace kovra
