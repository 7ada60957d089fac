#include "config/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace kovra {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string ToChars(double v, std::chars_format fmt, int precision) {
  char buf[400];
  auto r = precision < 0 ? std::to_chars(buf, buf + sizeof buf, v, fmt)
                         : std::to_chars(buf, buf + sizeof buf, v, fmt, precision);
  return std::string(buf, r.ptr);
}

}  // namespace

std::optional<std::string> FormatDouble(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  std::string fixed = ToChars(v, std::chars_format::fixed, 6);
  double back = 0;
  std::from_chars(fixed.data(), fixed.data() + fixed.size(), back);
  if (back == v) return fixed;
  return ToChars(v, std::chars_format::general, -1);
}

char* PutG(char* out, double v) {
  auto put = [&](std::string_view text) { return std::copy(text.begin(), text.end(), out); };
  if (std::isnan(v)) return put(std::signbit(v) ? "-nan" : "nan");
  if (std::isinf(v)) return put(v < 0 ? "-inf" : "inf");
  return std::to_chars(out, out + kGChars, v, std::chars_format::general, 6).ptr;
}

std::string FormatG(double v) {
  char text[kGChars];
  return std::string(text, PutG(text, v));
}

std::optional<double> ParseDouble(std::string_view text, size_t* used) {
  if (used) *used = 0;
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Only ordinary decimal forms: a digit, or a point followed by a digit.
  // chars_format::general reads no hexadecimal: "0x1" reads as 0.
  bool digit = i < text.size() && text[i] >= '0' && text[i] <= '9';
  bool point = i + 1 < text.size() && text[i] == '.' && text[i + 1] >= '0' && text[i + 1] <= '9';
  if (!digit && !point) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(text.data() + i, text.data() + text.size(), v,
                           std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Like strtod: a tiny magnitude (negative exponent) underflows to 0; a
    // huge one would be HUGE_VAL, which is refused.
    // The decimal magnitude decides, not the exponent's sign alone:
    // "1833…3e-4" with hundreds of digits is huge.
    std::string_view num(text.data() + i, static_cast<size_t>(r.ptr - (text.data() + i)));
    size_t e = num.find_first_of("eE");
    std::string_view mantissa = num.substr(0, e);
    int64_t magnitude = 0;  // position of the first significant digit
    bool seen = false, afterPoint = false;
    for (char c : mantissa) {
      if (c == '.') { afterPoint = true; continue; }
      if (!seen && c == '0') { if (afterPoint) --magnitude; continue; }
      seen = true;
      if (!afterPoint) ++magnitude;
    }
    int64_t exponent = 0;
    if (e != std::string_view::npos && e + 1 < num.size()) {
      const char* from = num.data() + e + 1;
      if (*from == '+') ++from;
      if (std::from_chars(from, num.data() + num.size(), exponent).ec != std::errc())
        exponent = num[e + 1] == '-' ? INT64_MIN : INT64_MAX;
    }
    // Leading zeros let an exponent reach INT64_MAX; the magnitude is at most
    // the text's length, so a clamp keeps the sum from overflowing.
    constexpr int64_t kFar = int64_t{1} << 62;
    exponent = exponent > kFar ? kFar : exponent < -kFar ? -kFar : exponent;
    if (magnitude + exponent > 0) return std::nullopt;
    v = 0;
  } else if (r.ec != std::errc()) {
    return std::nullopt;
  }
  if (!std::isfinite(v)) return std::nullopt;
  if (used) *used = static_cast<size_t>(r.ptr - text.data());
  return negative ? -v : v;
}

std::optional<int64_t> ParseInt(std::string_view text, size_t* used) {
  if (used) *used = 0;
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  uint64_t mag = 0;
  auto r = std::from_chars(text.data() + i, text.data() + text.size(), mag);
  if (r.ec != std::errc()) return std::nullopt;
  if (negative ? mag > uint64_t(INT64_MAX) + 1 : mag > uint64_t(INT64_MAX)) return std::nullopt;
  if (used) *used = static_cast<size_t>(r.ptr - text.data());
  return negative ? static_cast<int64_t>(0 - mag) : static_cast<int64_t>(mag);
}

std::optional<uint64_t> ParseU64(std::string_view text, size_t* used) {
  if (used) *used = 0;
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  uint64_t v = 0;
  auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
  if (r.ec != std::errc()) return std::nullopt;
  if (used) *used = static_cast<size_t>(r.ptr - text.data());
  return v;
}

int32_t IntOrZero(const char* text) {
  if (!text) return 0;
  // Codes are written as unsigned 32-bit numbers; read them back modulo 2^32.
  auto v = ParseInt(text);
  return v ? static_cast<int32_t>(static_cast<uint32_t>(*v)) : 0;
}

uint64_t U64OrZero(const char* text) {
  if (!text) return 0;
  auto v = ParseU64(text);
  return v ? *v : 0;
}

double DoubleOrZero(const char* text) {
  if (!text) return 0;
  auto v = ParseDouble(text);
  return v ? *v : 0;
}

}  // namespace kovra
