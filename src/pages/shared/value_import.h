#pragma once
// Result values taken from an instrument's output (the clipboard's text or a
// text file) and the fixed text file of the "Анализировать" button.
//
// Numbers are read as formatted input of a double reads ordinary decimal
// numbers, whatever the user's locale (config/numbers.h). A number directly
// followed by a letter, "#", "_" or a control character is no number: 0x1A,
// 1.#INF or 12abc would otherwise leave 0, 1 or 12 behind. NaN, infinities and magnitudes beyond
// the range of a double are no numbers either; nothing of them is stored.
#include <array>
#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "db/records.h"

namespace kovra {

// The longest word of a value file that can be a number.
constexpr size_t kMaxValueToken = 1023;

// The number at the start of text (leading white space skipped); `used`
// receives the characters read, 0 when there is none.
std::optional<double> ReadNumber(std::string_view text, size_t* used = nullptr);

// The clipboard's whole text as numbers into values[0 …]: every comma becomes
// a point first (1,5 is 1.5), a UTF-8 byte-order mark at the start is
// skipped, white space of any kind separates. Reading stops at the first
// place that holds no number, at a number equal to -172459 and after 200
// numbers. values[n], the first not read, becomes NO_VALUE; those after it
// keep what they held. Returns n, the count read.
int ParseClipboardValues(std::string_view text, std::array<double, kResultCount>& values);

// A typed value or one word of a value file: its first comma becomes a point
// (7,5 is 7.5); nullopt when it does not begin with a number or is longer
// than kMaxValueToken.
std::optional<double> ReadValueText(std::string_view text);

// Reads the words of a value file into res[0 …], one number each, until 200
// are read, the file ends or a word is no number; a UTF-8 byte-order mark at
// the start is skipped. The entries not read keep what they held. Returns the
// count read (200: all).
int ReadValueFile(std::istream& in, std::array<double, kResultCount>& res);

// $TEMP when set and not empty, else /tmp.
std::string TempFolder();

// Writes bytes to clip.txt in folder, created or replaced. A symbolic link,
// a file of another user, a file with a second name (hard link) or anything
// but a plain file there is left alone and nothing is written: false.
bool WriteClipFile(const std::string& folder, std::string_view bytes);

}  // namespace kovra
