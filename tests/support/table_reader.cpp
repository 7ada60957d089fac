/*
 * Reads exported files back as rows of strings so that tests can compare them. CSV is parsed here
 * byte by byte and strictly, with format errors reported as test failures; XLSX is handed to a
 * Python script whose tab-separated output is split and unescaped. After a CSV error the rows read
 * so far are returned, so callers get partial data along with the failure.
 */
#include "support/table_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "support/test_env.h"

namespace kovra::test {
namespace {

std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    // Any other escaped character stands for itself, which is how a double backslash becomes one.
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

std::vector<std::string> Split(const std::string& line, char sep) {
  // Starts with one cell, so an empty line gives one empty cell and a trailing separator adds
  // another.
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == sep) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

}  // namespace

TableRows ReadCsvFile(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  TableRows rows;
  std::vector<std::string> record(1);
  size_t i = 0;
  bool fieldStart = true;
  while (i < bytes.size()) {
    const char c = bytes[i];
    // A quote opens a quoted field only at the field's start; in a"b it is an ordinary character.
    if (fieldStart && c == '"') {
      ++i;
      for (;;) {
        if (i >= bytes.size()) {
          ADD_FAILURE() << path << ": a quote left open";
          return rows;
        }
        if (bytes[i] == '"') {
          // A doubled quote inside quotes is one quote: "a""b" reads as a"b. A single one ends the
          // field.
          if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
            record.back() += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        record.back() += bytes[i++];
      }
      fieldStart = false;
      continue;
    }
    if (c == ',') {
      record.emplace_back();
      fieldStart = true;
      ++i;
    } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      rows.push_back(std::move(record));
      // The moved-from record is set back to one empty field, since the code above appends to
      // record.back().
      record.assign(1, std::string());
      fieldStart = true;
      i += 2;
    } else if (c == '\r' || c == '\n') {
      ADD_FAILURE() << path << ": a line end other than CR LF outside quotes at byte " << i;
      return rows;
    } else {
      record.back() += c;
      fieldStart = false;
      ++i;
    }
  }
  // After a final CR LF the record is one empty field. Anything else, such as the b of "a\r\nb",
  // was never ended and isn't among the returned rows.
  if (record.size() > 1 || !record[0].empty()) ADD_FAILURE() << path << ": the last record has no CR LF";
  return rows;
}

std::vector<XlsxSheet> ReadXlsxFile(const std::string& path) {
  const std::string command = std::string("/usr/bin/python3 '") + KOVRA_TEST_DATA_DIR + "/read_xlsx.py' '" + path + "'";
  FILE* p = popen(command.c_str(), "r");
  std::vector<XlsxSheet> sheets;
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return sheets;
  }
  std::string out;
  char buf[65536];
  // Reads to the end before pclose(), or the script could be cut off while still writing.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = pclose(p);
  EXPECT_EQ(status, 0) << command << " (python3-openpyxl is installed by scripts/deps)";
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    // Such a line opens a sheet and carries its name; the lines after it are that sheet's rows.
    if (line.rfind("S\t", 0) == 0) {
      sheets.push_back({Unescape(line.substr(2)), {}});
      continue;
    }
    if (sheets.empty()) continue;
    // Split before unescaping, or a tab inside a cell would divide it.
    std::vector<std::string> cells = Split(line, '\t');
    for (std::string& c : cells) c = Unescape(c);
    while (!cells.empty() && cells.back() == "e") cells.pop_back();
    sheets.back().rows.push_back(std::move(cells));
  }
  return sheets;
}

std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // Directory iteration has no fixed order; sorting makes the result comparable with a fixed list.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace kovra::test
