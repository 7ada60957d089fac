/*
 * Turns the bytes of an import file into sheets of UTF-8 cells, choosing the path by the file's
 * first four bytes: a zip signature leads to the workbook reader, anything else to the CSV parser.
 * The workbook path resolves sheet IDs to archive parts through the relationships, loads the
 * shared strings, and only then reads the sheets, whose cells refer to those strings by index. The
 * CSV path settles the encoding first, then the separator, then splits the text, and afterwards
 * repeats this for the companion files found in the same directory. Failures are returned as text
 * in `problem`, possibly beside sheets already read, so a caller must test it before using the
 * sheets.
 */
#include "pages/import/import_files.h"

#include <dirent.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "config/cp1251.h"
#include "config/numbers.h"
#include "pages/import/xml_parts.h"

namespace kovra {
namespace {

const char kNotATable[] = "Файл не является таблицей XLSX или CSV (похоже, это двоичный файл).";

// Spaces and tabs alone do not count as text, so a row holding only those is dropped by both
// readers.
bool HasText(const SheetRow& row) {
  return std::any_of(row.cells.begin(), row.cells.end(), [](const SheetCell& c) {
    return c.text.find_first_not_of(" \t") != std::string::npos;
  });
}

// ---- zip parts ----

struct ZipCloser {
  // Discarding closes the archive without writing anything back, which suits one opened read-only.
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

// The callers treat these differently: a missing shared strings part is accepted, while a missing
// sheet part fails the read. kTooBig also covers a part whose unpacked size the archive does not
// state.
enum class Part { kRead, kMissing, kTooBig, kBroken };

Part ReadPart(zip_t* z, const std::string& name, std::string& out) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(z, name.c_str(), 0, &st) != 0) return Part::kMissing;
  // Tested before the buffer is allocated, since the size comes from the archive and `out` is
  // sized from it in one go.
  if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxUnpackedPart) return Part::kTooBig;
  std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen(z, name.c_str(), 0));
  if (!f) return Part::kBroken;
  out.assign(static_cast<size_t>(st.size), '\0');
  zip_int64_t got = 0;
  // A single zip_fread may return fewer bytes than asked for, so reading goes on until the stated
  // size is reached. An end or error before that makes the part broken; a part of size 0 skips the
  // loop and counts as read.
  while (static_cast<uint64_t>(got) < st.size) {
    const zip_int64_t n = zip_fread(f.get(), out.data() + got, st.size - static_cast<uint64_t>(got));
    if (n <= 0) return Part::kBroken;
    got += n;
  }
  return Part::kRead;
}

// "worksheets/sheet1.xml" relative to xl/, or "/xl/…" from the root.
std::string PartPath(const std::string& target) {
  if (!target.empty() && target.front() == '/') return target.substr(1);
  return "xl/" + target;
}

// Takes the sequence length from the lead byte, then requires that many bytes with the
// continuation pattern 10xxxxxx. Text cut off in the middle of a character fails. This decides
// whether a CSV without a byte order mark is UTF-8 or code page 1251.
bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    // Lead bytes C0 and C1 could only encode ASCII in two bytes, which UTF-8 forbids.
    if (n == 2 && c < 0xC2) return false;
    i += n;
  }
  return true;
}

// One NUL is enough; otherwise more than one byte in twenty must be a control character. In 100
// bytes, 5 controls pass (100 > 100 is false) and 6 do not. Empty input is not binary.
bool LooksBinary(std::string_view bytes) {
  size_t controls = 0;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0) return true;
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') ++controls;
  }
  // Stored descriptions may hold a few control characters; a program or
  // an image holds NULs or many more.
  return controls * 20 > bytes.size();
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Compares ASCII letters without regard to case, so "DATA.CSV" matches too.
bool EndsWithCsv(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return end == ".csv";
}

}  // namespace

int ColumnOfReference(std::string_view ref) {
  int col = 0;
  size_t i = 0;
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
    col = col * 26 + (ref[i] - 'A' + 1);
    // 16384 is the column count of an XLSX sheet (last column XFD). Stopping here also keeps a
    // long run of letters from overflowing `col`.
    if (col > 16384) return -1;
  }
  return i == 0 ? -1 : col - 1;
}

std::string ColumnLetters(int column) {
  std::string out;
  // Letters count from 1 with no zero digit, hence the c - 1 at each step. For column 27, c is 28:
  // 27 % 26 gives "B", then c becomes 1 and gives "A", making "AB". Column 25 gives "Z" and stops.
  for (int c = column + 1; c > 0; c = (c - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (c - 1) % 26));
  return out;
}

// An empty item still adds an empty string: cells refer to these texts by position, and skipping
// one would shift all that follow.
void ReadSharedStrings(std::string_view xmlText, std::vector<std::string>& out) {
  XmlReader xml(xmlText);
  for (XmlEvent e = xml.Next(); e.kind != XmlEvent::kDone; e = xml.Next())
    if (e.kind == XmlEvent::kStart && e.name == "si") out.push_back(e.empty ? std::string() : RunTexts(xml, "si"));
}

// Walks the events once, gathering cells into `row` and handing it over when the row ends. Cells
// are placed by their column, so gaps in the file become empty cells and an index into `cells` is
// the column number.
void ReadWorksheet(std::string_view xmlText, const std::vector<std::string>& shared, Sheet& out) {
  XmlReader xml(xmlText);
  SheetRow row;
  bool inRow = false;
  int lastRow = 0;
  // Called at a row's start, its end and the end of the part, so a repeated call must do nothing:
  // clearing `inRow` ensures that. The fresh SheetRow is needed because the old one may have been
  // moved away.
  auto endRow = [&] {
    if (inRow && HasText(row)) out.rows.push_back(std::move(row));
    row = SheetRow{};
    inRow = false;
  };
  for (XmlEvent e = xml.Next(); e.kind != XmlEvent::kDone; e = xml.Next()) {
    if (e.kind == XmlEvent::kStart && e.name == "row") {
      endRow();
      const auto r = ParseInt(Attr(e.attrs, "r"));
      // A row without a usable number follows the one before it: after row 5 it becomes 6. Rows
      // left out for lack of text still advance `lastRow`, so later numbers match the spreadsheet.
      row.number = r && *r > 0 && *r <= 1048576 ? static_cast<int>(*r) : lastRow + 1;
      lastRow = row.number;
      inRow = !e.empty;
      if (e.empty) row = SheetRow{};
    } else if (e.kind == XmlEvent::kEnd && e.name == "row") {
      endRow();
    } else if (e.kind == XmlEvent::kStart && e.name == "c" && inRow) {
      const std::string type = Attr(e.attrs, "t");
      int col = ColumnOfReference(Attr(e.attrs, "r"));
      // A cell without a usable reference goes right after the last one placed.
      if (col < 0) col = static_cast<int>(row.cells.size());
      SheetCell cell;
      std::string value;
      bool inline_ = false;
      if (!e.empty) {
        // Only text inside a "v" element is the cell's value; text elsewhere in the cell, such as
        // a formula's, is ignored.
        int inV = 0;
        for (XmlEvent c = xml.Next(); c.kind != XmlEvent::kDone; c = xml.Next()) {
          if (c.kind == XmlEvent::kEnd && c.name == "c") break;
          if (c.kind == XmlEvent::kStart && c.name == "v" && !c.empty) ++inV;
          else if (c.kind == XmlEvent::kEnd && c.name == "v") --inV;
          else if (c.kind == XmlEvent::kStart && c.name == "is" && !c.empty) {
            value = RunTexts(xml, "is");
            // Keeps the cell a text even when its type attribute does not say so; otherwise it
            // would fall to the numeric branch.
            inline_ = true;
          } else if (c.kind == XmlEvent::kText && inV > 0) {
            AppendText(value, c);
          }
        }
      }
      if (type == "s") {
        const auto idx = ParseInt(value);
        // The value is an index into the shared strings; one outside the list leaves the cell
        // empty.
        if (idx && *idx >= 0 && static_cast<size_t>(*idx) < shared.size()) cell.text = shared[static_cast<size_t>(*idx)];
      } else if (type == "inlineStr" || inline_) {
        cell.text = value;
      } else if (type == "str" || type == "e" || type == "d" || type == "b") {
        cell.text = DecodeOoxmlEscapes(value);
      } else {
        cell.text = value;
        // The remaining types are numeric. A cell with no value, such as one that only carries
        // formatting, is not marked as a number.
        cell.number = !value.empty();
      }
      // Grows the row only when needed: cell C in an empty row makes three cells, the first two
      // empty.
      if (static_cast<size_t>(col) >= row.cells.size()) row.cells.resize(static_cast<size_t>(col) + 1);
      row.cells[static_cast<size_t>(col)] = std::move(cell);
    }
  }
  endRow();
}

ReadTables ReadXlsxFile(const std::string& path) {
  ReadTables out;
  out.workbook = true;
  int err = 0;
  Zip z(zip_open(path.c_str(), ZIP_RDONLY, &err));
  if (!z) {
    // Tells a file that could not be opened from one that opened but is not a zip archive.
    out.problem = err == ZIP_ER_OPEN || err == ZIP_ER_NOENT ? "Файл не открывается." : kNotATable;
    return out;
  }
  std::string workbook, rels, part;
  if (ReadPart(z.get(), "xl/workbook.xml", workbook) != Part::kRead ||
      ReadPart(z.get(), "xl/_rels/workbook.xml.rels", rels) != Part::kRead) {
    out.problem = "Архив не является книгой XLSX: в нём нет листов.";
    return out;
  }
  std::map<std::string, std::string> targets;  // relationship ID → part
  // The usual place, kept unless the relationships name another.
  std::string sharedPart = "xl/sharedStrings.xml";
  {
    XmlReader xml(rels);
    for (XmlEvent e = xml.Next(); e.kind != XmlEvent::kDone; e = xml.Next()) {
      if (e.kind != XmlEvent::kStart || e.name != "Relationship") continue;
      const std::string target = PartPath(Attr(e.attrs, "Target"));
      targets[Attr(e.attrs, "Id")] = target;
      const std::string type = Attr(e.attrs, "Type");
      // Matches the end of the type only, because the address before it differs between variants
      // of the format; 14 is the length of "/sharedStrings".
      if (type.size() >= 14 && type.compare(type.size() - 14, 14, "/sharedStrings") == 0) sharedPart = target;
    }
  }
  std::vector<std::string> shared;
  switch (ReadPart(z.get(), sharedPart, part)) {
    case Part::kRead: ReadSharedStrings(part, shared); break;
    // Not an error: a workbook without text cells may have no such part.
    case Part::kMissing: break;
    case Part::kTooBig: out.problem = "Книга слишком велика для импорта."; return out;
    case Part::kBroken: out.problem = "Книга XLSX повреждена: её строки не читаются."; return out;
  }
  XmlReader xml(workbook);
  for (XmlEvent e = xml.Next(); e.kind != XmlEvent::kDone; e = xml.Next()) {
    if (e.kind != XmlEvent::kStart || e.name != "sheet") continue;
    Sheet sheet;
    sheet.name = Attr(e.attrs, "name");
    const auto t = targets.find(Attr(e.attrs, "id"));
    const Part got = t == targets.end() ? Part::kMissing : ReadPart(z.get(), t->second, part);
    if (got == Part::kTooBig) {
      out.problem = "Лист «" + sheet.name + "» слишком велик для импорта.";
      return out;
    }
    if (got != Part::kRead) {
      out.problem = "Книга XLSX повреждена: лист «" + sheet.name + "» не читается.";
      return out;
    }
    ReadWorksheet(part, shared, sheet);
    out.sheets.push_back(std::move(sheet));
  }
  if (out.sheets.empty()) out.problem = "В книге нет листов.";
  return out;
}

ReadTables ReadCsvBytes(std::string_view bytes, const std::string& sheetName) {
  ReadTables out;
  // Must come before the binary test: UTF-16 text usually holds NUL bytes and would get the less
  // helpful message.
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    out.problem = "Файл в кодировке UTF-16: сохраните его как CSV в UTF-8 или Windows-1251.";
    return out;
  }
  if (LooksBinary(bytes)) {
    out.problem = kNotATable;
    return out;
  }
  std::string text;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
    if (!ValidUtf8(bytes)) {
      out.problem = "Файл помечен как UTF-8, но содержит байты не в этой кодировке.";
      return out;
    }
    text = bytes;
  } else {
    // Without a mark the encoding is inferred: bytes that are not valid UTF-8 are taken as code
    // page 1251.
    text = ValidUtf8(bytes) ? std::string(bytes) : Cp1251ToUtf8(bytes);
  }
  const size_t headEnd = std::min(text.find_first_of("\r\n"), text.size());
  const std::string_view head(text.data(), headEnd);
  // Only the first line decides, for the whole file: "ID;Name" gives a semicolon, while
  // "ID;Name,Date" gives a comma.
  const char sep = head.find(',') == std::string_view::npos && head.find(';') != std::string_view::npos ? ';' : ',';

  Sheet sheet;
  sheet.name = sheetName;
  SheetRow row;
  row.number = 1;
  std::string field;
  bool quoted = false, wasQuoted = false;
  int record = 1;
  auto endField = [&] {
    row.cells.push_back({std::move(field), false});
    field.clear();
    wasQuoted = false;
  };
  // The number advances for blank records too, though they are not stored. It counts records, not
  // lines, so a quoted cell with a line break inside takes one number, as in a spreadsheet.
  auto endRecord = [&] {
    endField();
    if (HasText(row)) sheet.rows.push_back(std::move(row));
    row = SheetRow{};
    row.number = ++record;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') field += c;
      else if (i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
      else quoted = false;
    } else if (c == '"' && field.empty() && !wasQuoted) {
      quoted = wasQuoted = true;
    } else if (c == sep) {
      endField();
    } else if (c == '\r' || c == '\n') {
      // CR LF is one line end; counting both would add a blank record and throw the row numbers
      // off.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endRecord();
    } else {
      field += c;
    }
  }
  // An unclosed quote takes in the rest of the file, so the number reported is that of the record
  // where it opened.
  if (quoted) {
    out.problem = "Строка " + std::to_string(row.number) + ": кавычка не закрыта до конца файла.";
    return out;
  }
  // Stores a last line that has no line break; after a final line break both are empty and nothing
  // is added.
  if (!field.empty() || !row.cells.empty()) endRecord();
  out.sheets.push_back(std::move(sheet));
  return out;
}

ReadTables ReadTableFile(const std::string& path) {
  std::string bytes;
  ReadTables out;
  if (!ReadWholeFile(path, bytes)) {
    out.problem = "Файл не открывается.";
    out.problemFile = path;
    return out;
  }
  // A workbook is a zip archive whatever its name.
  if (bytes.compare(0, 4, "PK\x03\x04") == 0) {
    bytes.clear();
    out = ReadXlsxFile(path);
    if (!out.problem.empty()) out.problemFile = path;
    return out;
  }
  std::string name = FileNameOf(path);
  const std::string stem = EndsWithCsv(name) ? name.substr(0, name.size() - 4) : name;
  out = ReadCsvBytes(bytes, stem);
  if (!out.problem.empty()) {
    out.problemFile = path;
    return out;
  }
  // The analysis tables the export wrote beside the samples: stem_<table>.csv.
  const std::string dir = path.size() > name.size() ? path.substr(0, path.size() - name.size()) : "./";
  std::vector<std::string> beside;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      // The 5 is the underscore plus ".csv", so at least one character of table name must remain.
      // For "lab.csv", "lab_blood.csv" qualifies and its sheet is named "blood".
      if (n != name && n.size() > stem.size() + 5 && n.compare(0, stem.size() + 1, stem + "_") == 0 && EndsWithCsv(n))
        beside.push_back(n);
    }
    ::closedir(d);
  }
  // readdir promises no order; sorting makes the sheets come out the same way each time.
  std::sort(beside.begin(), beside.end());
  for (const std::string& n : beside) {
    if (!ReadWholeFile(dir + n, bytes)) continue;
    ReadTables more = ReadCsvBytes(bytes, n.substr(stem.size() + 1, n.size() - stem.size() - 5));
    // One bad companion fails the whole read, and the problem names that file rather than the
    // chosen one.
    if (!more.problem.empty()) {
      out.problem = more.problem;
      out.problemFile = dir + n;
      return out;
    }
    for (Sheet& s : more.sheets) out.sheets.push_back(std::move(s));
  }
  return out;
}

}  // namespace kovra
