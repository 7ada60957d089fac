#pragma once
// Reading exported tables back in the tests: CSV by RFC 4180, and XLSX
// through an independent reader (Python's openpyxl, run as a program).
#include <map>
#include <string>
#include <vector>

namespace kovra::test {

using TableRows = std::vector<std::vector<std::string>>;

// The records of a CSV file (UTF-8, quoted fields unquoted). Fails the test
// when a record does not end with CR LF or a quote is left open.
TableRows ReadCsvFile(const std::string& path);

// A workbook's sheets in their order, each cell as "e" (empty), "n<number>",
// "d<YYYY-MM-DD>" or "s<text>"; trailing empty cells dropped.
struct XlsxSheet {
  std::string name;
  TableRows rows;
};
std::vector<XlsxSheet> ReadXlsxFile(const std::string& path);

// The names of a folder's entries, sorted.
std::vector<std::string> FolderEntries(const std::string& dir);

}  // namespace kovra::test
