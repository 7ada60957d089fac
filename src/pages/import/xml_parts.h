#pragma once
// A small XML reader for the parts of an XLSX workbook the import reads
// (workbook, relationships, worksheets, shared strings): elements, their
// attributes and texts, the five named entities and character references.
// No DTD is read and no other entity expanded, so a hostile workbook cannot
// make it grow. Plain C++, so the workbook reader is tested without Qt.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovra {

struct XmlEvent {
  enum Kind { kStart, kEnd, kText, kDone } kind = kDone;
  std::string_view name;   // local name, the prefix dropped
  std::string_view attrs;  // raw, of a start tag
  bool empty = false;      // <x/>
  std::string_view text;   // raw text (escaped), or CDATA as it is
  bool cdata = false;
};

// The name without its namespace prefix ("x:c" → "c").
std::string_view LocalName(std::string_view name);

// The events of a part, one at a time.
class XmlReader {
 public:
  explicit XmlReader(std::string_view xml) : s_(xml) {}
  XmlEvent Next() {
    XmlEvent e;
    while (pos_ < s_.size()) {
      if (s_[pos_] != '<') {
        const size_t end = std::min(s_.find('<', pos_), s_.size());
        e.kind = XmlEvent::kText;
        e.text = s_.substr(pos_, end - pos_);
        pos_ = end;
        return e;
      }
      if (Skip("<?", "?>") || Skip("<!--", "-->")) continue;
      if (s_.compare(pos_, 9, "<![CDATA[") == 0) {
        const size_t end = s_.find("]]>", pos_);
        const size_t stop = end == std::string_view::npos ? s_.size() : end;
        e.kind = XmlEvent::kText;
        e.text = s_.substr(pos_ + 9, stop - pos_ - 9);
        e.cdata = true;
        pos_ = end == std::string_view::npos ? s_.size() : end + 3;
        return e;
      }
      if (s_.compare(pos_, 2, "<!") == 0) {  // a declaration: nothing of it is used
        Skip("<!", ">");
        continue;
      }
      const size_t close = TagEnd(pos_);
      if (close == std::string_view::npos) break;
      std::string_view tag = s_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      if (!tag.empty() && tag.front() == '/') {
        e.kind = XmlEvent::kEnd;
        tag.remove_prefix(1);
        e.name = LocalName(tag.substr(0, tag.find_first_of(" \t\r\n")));
        return e;
      }
      e.kind = XmlEvent::kStart;
      if (!tag.empty() && tag.back() == '/') {
        e.empty = true;
        tag.remove_suffix(1);
      }
      const size_t nameEnd = std::min(tag.find_first_of(" \t\r\n"), tag.size());
      e.name = LocalName(tag.substr(0, nameEnd));
      e.attrs = tag.substr(nameEnd);
      return e;
    }
    return XmlEvent{};
  }

 private:
  bool Skip(std::string_view open, std::string_view close) {
    if (s_.compare(pos_, open.size(), open) != 0) return false;
    const size_t end = s_.find(close, pos_ + open.size());
    pos_ = end == std::string_view::npos ? s_.size() : end + close.size();
    return true;
  }
  // The '>' closing the tag at `from`, past quoted attribute values.
  size_t TagEnd(size_t from) const {
    char quote = 0;
    for (size_t i = from + 1; i < s_.size(); ++i) {
      const char c = s_[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return i;
      }
    }
    return std::string_view::npos;
  }
  std::string_view s_;
  size_t pos_ = 0;
};

// The value of an attribute of a start tag (its local name), unescaped;
// empty when it has none.
std::string Attr(std::string_view attrs, std::string_view name);
// Appends an event's text, unescaped.
void AppendText(std::string& out, const XmlEvent& e);
// The texts of <t> inside the element just opened (a shared string or an
// inline string), rich runs joined, phonetic hints left out, up to its end.
std::string RunTexts(XmlReader& xml, std::string_view element);
// Spreadsheets write characters XML cannot carry as "_xHHHH_".
std::string DecodeOoxmlEscapes(std::string_view s);

}  // namespace kovra
