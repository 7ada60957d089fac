#pragma once
// Code page 1251 <-> UTF-8. Records, statements and data files keep cp1251
// bytes; the user interface converts at the control.
#include <optional>
#include <string>
#include <string_view>

namespace kovra {

// Every byte has a character (0x98, unassigned in cp1251, maps to U+0098),
// so this never fails and round-trips through Utf8ToCp1251.
std::string Cp1251ToUtf8(std::string_view cp1251);

// nullopt when the text holds a character cp1251 cannot hold (or is not
// valid UTF-8); never substitutes "?".
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);

// For fixed texts written in the sources (always representable).
std::string Cp(std::string_view utf8);

// The first character of utf8 that cp1251 cannot hold, as UTF-8; empty when
// there is none.
std::string FirstNonCp1251(std::string_view utf8);

}  // namespace kovra
