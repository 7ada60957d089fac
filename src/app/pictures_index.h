#pragma once
// The page beside the pictures of `--pictures DIR`: every picture in a grid,
// a row per window and a column per role, each titled by window and role, so
// that a reviewer sees the whole program at a glance.
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// Texts in UTF-8.
struct Picture {
  std::string file;    // beside the page
  std::string window;  // e.g. "Пациенты (WCDMain_Patients)"
  std::string role;    // empty: a window that looks the same for every role
};

// Windows and roles in the order their first picture came; a window a role
// cannot open shows a dash in its cell.
std::string PicturesIndexHtml(const std::vector<Picture>& pictures);

// A piece of a file name from any text (a login): ASCII letters, digits and
// '-' stay, every other byte becomes '_' and its two hex digits, so that
// different texts never give the same name and none leaves the folder.
std::string FileNamePart(std::string_view text);

}  // namespace kovra
