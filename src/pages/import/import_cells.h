#pragma once
// What one cell of an import means: a trimmed text, an ID, a date typed in
// the lab's way, the export's way or as a spreadsheet's day number.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/records.h"
#include "pages/import/import_files.h"

namespace kovra {

// Without the blanks and tabs around it.
std::string Trimmed(std::string_view s);
// A day of the calendar, years 1 … 9999.
bool ValidDay(int year, int month, int day);
// A spreadsheet's day number (1900 system, its phantom 29 February kept;
// the time of day dropped).
std::optional<DbDate> DateOfSerial(double serial);
// "ДД.ММ.ГГГГ" as typed in Russia, or "ГГГГ-ММ-ДД" as the export writes.
std::optional<DbDate> DateOfText(const std::string& text);
// A whole number above 0, as text or as a workbook's number cell ("12",
// "12.0"), at most 2^53 in the latter form.
std::optional<uint64_t> IdOf(const SheetCell& cell);

}  // namespace kovra
