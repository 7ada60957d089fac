/*
 * Builds one static HTML page from a list of pictures and makes file name parts that are unique
 * per text. PicturesIndexHtml first collects the distinct windows and roles, then writes the
 * pictures without a role as a plain list and the others as a table. Figure turns one picture into
 * markup, and texts from the caller go through Html on their way into the page. Nothing is kept
 * between calls.
 */
#include "app/pictures_index.h"

#include <algorithm>
#include <cstdio>

namespace kovra {
namespace {

// One pass over the input, so the "&" of an entity just written is not escaped again. Bytes of
// multibyte UTF-8 characters match no case and pass unchanged.
std::string Html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A linear search keeps the order of first appearance, which a sorted set would lose.
void AddOnce(std::vector<std::string>& list, const std::string& s) {
  if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
}

std::string Figure(const Picture& p) {
  const std::string title = Html(p.role.empty() ? p.window : p.window + " — " + p.role);
  const std::string file = Html(p.file);
  return "<figure><a href=\"" + file + "\"><img src=\"" + file + "\" alt=\"" + title +
         "\" loading=\"lazy\"></a><figcaption>" + title + "</figcaption></figure>";
}

}  // namespace

std::string PicturesIndexHtml(const std::vector<Picture>& pictures) {
  std::vector<std::string> common, windows, roles;
  for (const Picture& p : pictures) {
    // A window that has pictures both with and without a role lands in both sections.
    if (p.role.empty()) {
      AddOnce(common, p.window);
    } else {
      AddOnce(windows, p.window);
      AddOnce(roles, p.role);
    }
  }
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Kovra: окна программы по ролям</title>\n<style>\n"
      "body { font-family: sans-serif; margin: 1em; }\n"
      "table { border-collapse: collapse; }\n"
      "th, td { border: 1px solid #ccc; padding: 4px; vertical-align: top; }\n"
      "thead th { position: sticky; top: 0; background: #f0f0f0; }\n"
      "tbody th { text-align: left; max-width: 12em; }\n"
      "figure { margin: 0 0 6px 0; display: inline-block; vertical-align: top; }\n"
      "img { width: 280px; height: auto; display: block; border: 1px solid #ddd; }\n"
      "figcaption { font-size: 80%; color: #444; max-width: 280px; }\n"
      "td.none { color: #999; text-align: center; }\n"
      "</style>\n</head>\n<body>\n<h1>Kovra: окна программы по ролям</h1>\n";
  if (!common.empty()) {
    out += "<h2>Одинаковые для всех ролей</h2>\n<div>\n";
    for (const std::string& w : common)
      for (const Picture& p : pictures)
        if (p.role.empty() && p.window == w) out += Figure(p) + "\n";
    out += "</div>\n";
  }
  if (!windows.empty()) {
    out += "<h2>По ролям</h2>\n<table>\n<thead><tr><th>Окно</th>";
    for (const std::string& r : roles) out += "<th>" + Html(r) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    for (const std::string& w : windows) {
      out += "<tr><th>" + Html(w) + "</th>";
      for (const std::string& r : roles) {
        std::string cell;
        // Several pictures of the same window and role share one cell, in the order of the input.
        for (const Picture& p : pictures)
          if (p.window == w && p.role == r) cell += Figure(p);
        out += cell.empty() ? "<td class=\"none\">—</td>" : "<td>" + cell + "</td>";
      }
      out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

std::string FileNamePart(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Without the cast a byte such as 0xD0 is negative where char is signed, and would print as
    // more than two hex digits.
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-') {
      out += c;
    } else {
      // Room for '_', two digits and the closing zero. The underscore itself is also encoded, so
      // "a_b" becomes "a_5fb" and cannot clash with an encoded byte.
      char hex[4];
      std::snprintf(hex, sizeof hex, "_%02x", u);
      out += hex;
    }
  }
  return out;
}

}  // namespace kovra
