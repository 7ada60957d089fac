#pragma once
// What a results window's table export holds: a table of samples and one
// table per analysis type, their column heads and their rows, and the text
// of each value. The writers (table_files.h) put the same cells into XLSX
// sheets or CSV files.
//
// Texts here are UTF-8: the tables leave the program for R, pandas and
// spreadsheets, so cp1251 ends at the export.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "db/records.h"
#include "db/users.h"

namespace kovra {

// How a spreadsheet is to show a column.
enum class ExportKind { kId, kText, kNumber, kDate };

struct TableColumn {
  std::string head;  // UTF-8
  ExportKind kind;
};

// A table's cells, one at a time, row after row.
class CellSink {
 public:
  virtual ~CellSink() = default;
  virtual void Empty() = 0;
  virtual void Text(std::string_view utf8) = 0;  // never empty: an empty text is Empty()
  virtual void Number(double v) = 0;             // finite, never a missing value
  virtual void Id(uint64_t v) = 0;
  virtual void Date(const DbDate& d) = 0;        // a known date
  virtual void EndRow() = 0;
};

// ---- values ----

// A result or an amount that holds a value: not one of the missing-value
// numbers of the data model, and finite.
inline bool HasExportValue(double v) { return std::isfinite(v) && !IsNoValue(v); }
// The shortest text that reads back as the same double ("0.1", "1e+22",
// "-2.5e-07"), in any locale; empty for a missing value.
std::string ExportNumberText(double v);
// A date as stored, "YYYY-MM-DD"; empty for the unknown date 0000-00-00.
std::string ExportDateText(const DbDate& d);
bool IsUnknownDate(const DbDate& d);
// A day of the calendar a spreadsheet can hold as a date (1900-01-01 …
// 9999-12-31, month and day valid); other stored dates go out as text.
bool IsSpreadsheetDate(const DbDate& d);
// Appends a CSV field by RFC 4180: quoted, its quotes doubled, when it holds
// a comma, a quote, CR or LF; as it is otherwise.
void AppendCsvField(std::string& out, std::string_view utf8);

// ---- the tables ----

// Which columns a user gets, by the rule of the cards: the patient's names
// and birth date only for those who see personal data; the sample's own
// fields (type, source, dates, RNA, storage, description) only for those who
// see sample details. IDs, analyses and results go to everyone who searches.
struct ExportFields {
  bool personal = false;
  bool sampleDetails = true;
};
ExportFields ExportFieldsFor(RoleFlags role);

// The code-list texts a row needs, converted once for the whole export.
struct ExportNames {
  explicit ExportNames(const Configuration& cfg);
  std::vector<std::string> sampleTypes, sources, conditions, forms, analysisTypes;
};

// One analysis type's table: its name (the sheet, the CSV file's suffix) and
// its result columns.
struct AnalysisTable {
  int32_t type = 0;
  std::string name;                      // UTF-8, a valid sheet name, unique among the tables
  std::vector<std::string> resultHeads;  // UTF-8
  int64_t rows = 0;
};

// The samples table's name.
std::string SamplesTableName();

// How many result columns a type's table has: its named results, and
// further up to the last result that holds a value in any of these analyses
// (a value beyond the names is never dropped).
int ResultColumns(const Configuration& cfg, int32_t type, int lastValued);

// The analysis tables of a set of samples, by type in ascending order.
std::vector<AnalysisTable> PlanAnalysisTables(const std::vector<SampleRecord>& samples, const Configuration& cfg);

// A table name for a type: its short name (else "Тип N"), made fit for a
// sheet: no []:*?/\ characters, at most 31 characters, unique against the
// names already taken (letter case ignored, as spreadsheets compare them).
std::string TableName(const Configuration& cfg, int32_t type, const std::vector<std::string>& taken);

// Column heads.
std::vector<TableColumn> SampleColumns(const ExportFields& fields);
std::vector<TableColumn> AnalysisColumns(const ExportFields& fields, const AnalysisTable& table);

// One row: the sample (and its patient's fields); an analysis row adds the
// analysis and its first resultColumns results.
void WriteSampleRow(CellSink& out, const ExportNames& names, const SampleRecord& s, const PatientRecord& p,
                    const ExportFields& fields);
void WriteAnalysisRow(CellSink& out, const ExportNames& names, const SampleRecord& s, const PatientRecord& p,
                      const ExportFields& fields, const AnalysisRecord& a, int resultColumns);

// What the export dialog says will be written (UTF-8): the counts of samples
// and analyses, then the analyses per table.
std::string TableExportSummary(const std::vector<SampleRecord>& samples, const Configuration& cfg);
// Which patient and sample columns the user gets, and why (UTF-8).
std::string TableExportColumnsNote(const ExportFields& fields);

}  // namespace kovra
