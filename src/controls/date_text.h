#pragma once
// The texts of the date and date-interval entry fields: "5.3.2012" and
// "1.1.2000-31.12.2001". Reading accepts "5.3.2012", "5 3 2012", "5-3-2012"
// and, for intervals, the picker's "[1.1.2000 - 31.12.2001]". Parsing is
// locale-independent and defined for any text.
#include <cstdint>
#include <string>
#include <string_view>

#include "db/records.h"

namespace kovra {

// The same date read into unsigned parts: "-1" reads as 4294967295.
struct UnsignedDate {
  uint32_t year = 0;
  uint32_t month = 0;
  uint32_t day = 0;
  bool operator==(const UnsignedDate&) const = default;
};

// "%d.%d.%d" of day, month, year, no leading zeros.
std::string DateText(int32_t day, int32_t month, int32_t year);

// As DateText; 0-0-0 is written as 1.1.1900.
std::string SetDateFieldText(const DbDate& date);
// "%d.%d.%d-%d.%d.%d"; only the first date gets the 0-0-0 substitution.
std::string SetIntervalFieldText(const DbDate& from, const DbDate& to);

// Tries "D.M.Y", "D M Y" and "D-M-Y" in turn (leading blanks skipped, text
// after the year ignored). On failure the parts keep what the attempts read.
bool ParseDateFieldText(std::string_view text, DbDate& date);
bool ParseDateFieldText(std::string_view text, UnsignedDate& date);

// "[", "]", "-" and "." count as blanks; six numbers: D M Y of each date.
bool ParseIntervalFieldText(std::string_view text, DbDate& from, DbDate& to);
bool ParseIntervalFieldText(std::string_view text, UnsignedDate& from, UnsignedDate& to);

}  // namespace kovra
