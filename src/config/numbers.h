#pragma once
// Numbers in SQL, reports and data files, independent of the user's locale
// (Qt sets LC_ALL from the environment, which would turn 1.5 into 1,5).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra {

// "%lf" (six decimals) when that text reads back as the same double, else the
// shortest text that does; nullopt for NaN and infinities.
std::optional<std::string> FormatDouble(double v);

// "%lg": six significant digits, trailing zeros dropped, the exponent form
// outside 1e-5 … 1e6, in any locale ("nan", "inf", "-inf" as printf has them).
std::string FormatG(double v);
// The same written at out (at most kGChars characters; returns the end):
// reports write thousands.
constexpr size_t kGChars = 16;  // "-1.23457e+308"
char* PutG(char* out, double v);

// Like strtod/sscanf("%lf") on ordinary decimal numbers: leading blanks, an
// optional sign, digits with an optional point and exponent; the rest of the
// text is left. NaN, infinities and hexadecimal forms are refused.
// `used` receives the number of characters consumed (0 when nothing read).
std::optional<double> ParseDouble(std::string_view text, size_t* used = nullptr);

// Like strtoll/sscanf("%d"): leading blanks, optional sign, decimal digits.
// Out-of-range values are refused.
std::optional<int64_t> ParseInt(std::string_view text, size_t* used = nullptr);
std::optional<uint64_t> ParseU64(std::string_view text, size_t* used = nullptr);

// Column conversions: a text that is not a number reads as 0.
int32_t IntOrZero(const char* text);
uint64_t U64OrZero(const char* text);
double DoubleOrZero(const char* text);

}  // namespace kovra
