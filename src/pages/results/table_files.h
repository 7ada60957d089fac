#pragma once
// Writes a results window's tables (table_export.h) to files: one XLSX
// workbook (libxlsxwriter in constant-memory mode: a sheet of samples and a
// sheet per analysis type), or CSV files by RFC 4180 for R and pandas (the
// samples under the chosen name, each analysis type beside it).
//
// Numbers keep every digit in both formats (XLSX: xlsx_numbers.h), texts
// every character.
//
// Every file is written under a temporary name in the chosen folder and
// renamed only when all of them are complete: a cancelled or failed export
// leaves nothing under the chosen names.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "db/records.h"
#include "pages/results/table_export.h"

namespace kovra {

enum class TableFormat { kXlsx, kCsv };

// What is exported: the window's samples and one patient per sample (in the
// same order), the code lists and result names, and the columns the user
// gets.
struct TableExportJob {
  const std::vector<SampleRecord>* samples = nullptr;
  const std::vector<PatientRecord>* patients = nullptr;
  const Configuration* config = nullptr;
  ExportFields fields;
  std::string tempFolder;  // the workbook's own scratch files
};

// Told the rows written so far of all the tables; false cancels the export.
using TableProgress = std::function<bool(int64_t done, int64_t total)>;

struct TableExportOutcome {
  enum Status { kWritten, kCancelled, kFailed } status = kFailed;
  std::vector<std::string> files;  // written, the chosen one first
  std::string failedFile;          // what could not be written
  int cutTexts = 0;                // texts longer than an XLSX cell holds, cut to fit
};

// The chosen name with the format's extension added unless it has it
// (letter case ignored): a name chosen for one format never gets the other.
std::string TableFileName(const std::string& chosen, TableFormat format);

// The CSV file of an analysis table beside the samples file:
// "dir/stem_<table name>.csv"; a "/" in the table name becomes "_".
std::string CsvTablePath(const std::string& samplesPath, const std::string& tableName);

// What the user is told once the tables are written: the file, or how many
// files went into which folder (UTF-8).
std::string TableWrittenNote(const std::vector<std::string>& files);

// The number of rows all the tables of a job hold together.
int64_t TableRowCount(const TableExportJob& job);

TableExportOutcome ExportTables(const TableExportJob& job, TableFormat format, const std::string& path,
                                const TableProgress& progress);

// The most characters an XLSX cell holds.
constexpr size_t kXlsxCellChars = 32767;

// A text as an XLSX cell is to hold it: every character as stored (the
// writer escapes CR and the other control characters as _xHHHH_), and a
// "_xHHHH_" of the text itself escaped in turn as "_x005F_xHHHH_", so that
// a spreadsheet does not read it as one character. At most kXlsxCellChars
// characters as written, escapes included: returns how many bytes of the
// text the cell holds (all of them, or fewer when it is cut there).
size_t XlsxCellText(std::string_view text, std::string& out);

}  // namespace kovra
