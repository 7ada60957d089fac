#pragma once
// Reads the tables a bulk import takes: an XLSX workbook (its sheets), or a
// CSV file by RFC 4180 together with the analysis files the table export
// writes beside it ("stem_<table>.csv"). Cells come out as UTF-8 texts; the
// checker (import_check.h) decides what they mean.
//
// The XLSX parts are read with libzip and a small XML reader of our own: the
// reader stays a plain function, tested without Qt, and needs only the
// handful of elements a worksheet and its shared strings hold.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

struct SheetCell {
  std::string text;     // UTF-8
  bool number = false;  // an XLSX numeric cell (a date is its serial number)
};

struct SheetRow {
  int number = 0;  // the spreadsheet's row number, 1 for the heads
  std::vector<SheetCell> cells;
};

struct Sheet {
  std::string name;           // the sheet's name, or the CSV file's table name
  std::vector<SheetRow> rows;  // the heads first; rows with no text are left out
};

struct ReadTables {
  std::vector<Sheet> sheets;
  // A workbook's cells keep LF alone where the stored texts have CR LF.
  bool workbook = false;
  // Why the file cannot be read at all (Russian, UTF-8); empty when it was.
  std::string problem;
  std::string problemFile;  // which file, when there are several
};

// The most a workbook part may unpack to: a bigger one is refused rather
// than filling the memory.
constexpr uint64_t kMaxUnpackedPart = uint64_t{512} << 20;

// By the name's extension: ".xlsx" a workbook, anything else CSV.
ReadTables ReadTableFile(const std::string& path);

ReadTables ReadXlsxFile(const std::string& path);
// The bytes of one CSV file as a sheet: UTF-8 with or without its byte order
// mark, else code page 1251; comma-separated, or semicolon-separated when
// the heads hold a semicolon and no comma (as spreadsheets save CSV in a
// Russian locale).
ReadTables ReadCsvBytes(std::string_view bytes, const std::string& sheetName);

// The sheets of one worksheet part and its shared strings, for tests.
void ReadSharedStrings(std::string_view xml, std::vector<std::string>& out);
void ReadWorksheet(std::string_view xml, const std::vector<std::string>& shared, Sheet& out);

// "A" → 0, "AB12" → 27: the column of a cell reference; -1 when it has none.
int ColumnOfReference(std::string_view ref);
// The letters of a column: 0 → "A", 27 → "AB".
std::string ColumnLetters(int column);

}  // namespace kovra
