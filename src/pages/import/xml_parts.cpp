/*
 * Supplies the text side of the XML reader: attribute lookup, entity decoding and the gathering of
 * text runs. XmlReader hands out raw slices of the part, and nothing is unescaped until Attr or
 * AppendText copies a slice into a string. RunTexts drives the reader itself, so it moves the
 * caller's position up to and past the closing tag. The "_xHHHH_" escapes are a second layer on
 * top of XML's own and are decoded after it.
 */
#include "pages/import/xml_parts.h"

#include <algorithm>

#include "config/numbers.h"

namespace kovra {
namespace {

// Zero, surrogates and values above 0x10FFFF add nothing. The rest take one to four bytes: 0x20AC
// falls in the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Takes one to six digits, so the value cannot overflow 32 bits. After a false return v may hold
// the digits read so far and must not be used.
bool HexValue(std::string_view digits, uint32_t& v) {
  if (digits.empty() || digits.size() > 6) return false;
  v = 0;
  for (char c : digits) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

// The five named entities and character references.
void AppendUnescaped(std::string& out, std::string_view raw) {
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const size_t semi = raw.find(';', i);
    // The longest reference needed, "&#x10FFFF;", has its semicolon 9 places on. A semicolon
    // further off than 10 belongs to other text, and the ampersand is kept as it is.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += raw[i];
      continue;
    }
    const std::string_view ent = raw.substr(i + 1, semi - i - 1);
    static const std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    bool done = false;
    for (const auto& [name, c] : kNamed)
      if (ent == name) {
        out += c;
        done = true;
      }
    if (!done && ent.size() > 1 && ent[0] == '#') {
      uint32_t cp = 0;
      if (ent[1] == 'x' || ent[1] == 'X') {
        done = HexValue(ent.substr(2), cp);
      } else if (const auto v = ParseInt(ent.substr(1)); v && *v >= 0 && *v <= 0x10FFFF) {
        cp = static_cast<uint32_t>(*v);
        done = true;
      }
      // A well-formed reference to a character that AppendUtf8 refuses, such as "&#0;", is
      // consumed and leaves nothing behind.
      if (done) AppendUtf8(out, cp);
    }
    // For an unknown entity only the ampersand is written here; the loop then copies the rest, so
    // "&foo;" comes out unchanged.
    if (!done) {
      out += raw[i];
      continue;
    }
    i = semi;
  }
}

}  // namespace

std::string_view LocalName(std::string_view n) {
  const size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Spreadsheets write characters XML cannot carry as "_xHHHH_" (and a
// literal "_x" as "_x005F_x").
std::string DecodeOoxmlEscapes(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = 0;
    // The escape takes exactly seven characters. What it produces is not scanned again, so
    // "_x005F_x000D_" gives the literal text "_x000D_" and not a carriage return.
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_' && HexValue(s.substr(i + 2, 4), cp)) {
      // AppendUtf8 would drop a zero, so the replacement character marks its place.
      if (cp == 0) cp = 0xFFFD;
      AppendUtf8(out, cp);
      i += 6;
      continue;
    }
    out += s[i];
  }
  return out;
}

// Walks the name="value" pairs and stops at the first malformed one. A missing attribute and one
// with an empty value both give an empty string.
std::string Attr(std::string_view attrs, std::string_view want) {
  size_t i = 0;
  while (i < attrs.size()) {
    while (i < attrs.size() && std::string_view(" \t\r\n").find(attrs[i]) != std::string_view::npos) ++i;
    const size_t eq = attrs.find('=', i);
    if (eq == std::string_view::npos) break;
    std::string_view name = attrs.substr(i, eq - i);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    size_t q = eq + 1;
    while (q < attrs.size() && attrs[q] == ' ') ++q;
    if (q >= attrs.size() || (attrs[q] != '"' && attrs[q] != '\'')) break;
    // The value ends at the same kind of quote that opened it, so the other kind may appear
    // inside.
    const size_t end = attrs.find(attrs[q], q + 1);
    if (end == std::string_view::npos) break;
    // Prefixes are ignored, so "r:id" answers to "id"; the first match wins.
    if (LocalName(name) == want) {
      std::string v;
      AppendUnescaped(v, attrs.substr(q + 1, end - q - 1));
      return v;
    }
    i = end + 1;
  }
  return {};
}

void AppendText(std::string& out, const XmlEvent& e) {
  if (e.cdata) out += e.text;
  else AppendUnescaped(out, e.text);
}

// The start tag must already have been read and must not be of the <x/> form: that has no end
// event, and the loop would read on into what follows. A part that breaks off early gives the text
// found so far.
std::string RunTexts(XmlReader& xml, std::string_view element) {
  std::string out;
  int inT = 0, inPhonetic = 0;
  for (XmlEvent e = xml.Next(); e.kind != XmlEvent::kDone; e = xml.Next()) {
    // An empty <t/> brings no end event either, so counting it would leave inT raised for good.
    if (e.kind == XmlEvent::kStart && !e.empty) {
      if (e.name == "t") ++inT;
      else if (e.name == "rPh") ++inPhonetic;
    } else if (e.kind == XmlEvent::kEnd) {
      if (e.name == element) break;
      if (e.name == "t") --inT;
      else if (e.name == "rPh") --inPhonetic;
    } else if (e.kind == XmlEvent::kText && inT > 0 && inPhonetic == 0) {
      AppendText(out, e);
    }
  }
  return DecodeOoxmlEscapes(out);
}

}  // namespace kovra
