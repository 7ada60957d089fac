#pragma once
// Code page 1251 <-> UTF-8. Records, statements and data files keep cp1251
// bytes; the user interface converts at the control.
#include <array>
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

// File-system names are UTF-8 here and record texts cp1251: the one place a
// name crosses. A name that is not valid UTF-8 (copied from a Windows disk)
// is taken as the cp1251 bytes it holds; nullopt for a valid name with a
// character cp1251 cannot hold.
std::optional<std::string> FileNameToCp1251(std::string_view onDisk);
// The UTF-8 name a cp1251 text is stored under.
std::string Cp1251ToFileName(std::string_view cp1251);

// Letter case of cp1251 texts: 256 entries, А–Я (0xC0–0xDF) → а–я, A–Z →
// a–z, every other byte (Ё and ё included) to itself. Built on first use.
const std::array<unsigned char, 256>& LowerCaseTable();
char LowerCp1251(char c);
void ToLowerCp1251(std::string& text);

// <0, 0 or >0 as a is before, equal to or after b with letter case ignored,
// bytes compared unsigned.
int CompareIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kovra
