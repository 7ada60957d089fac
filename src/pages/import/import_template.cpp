/*
 * Writes empty tables that hold only a row of heads, either as one workbook or as a set of CSV
 * files. TemplateTables builds the list of tables once, and WriteImportTemplate passes it to the
 * writer that fits the chosen name. The samples table must stay first in that list, because in CSV
 * form the first table takes the chosen path itself.
 */
#include "pages/import/import_template.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <memory>

#include "pages/import/import_check.h"
#include "pages/results/table_export.h"
#include "pages/results/table_files.h"

namespace kovra {
namespace {

struct Table {
  std::string name;  // a sheet's name, a CSV file's suffix
  std::vector<std::string> heads;
};

std::vector<Table> TemplateTables(const Configuration& cfg) {
  std::vector<Table> out{{SamplesTableName(), SampleTemplateHeads()}, {PatientsTableName(), PatientTemplateHeads()}};
  // Names in use so far. Each new one is added before the next type is named, so TableName can see
  // them all.
  std::vector<std::string> taken{SamplesTableName(), PatientsTableName()};
  const CodeList& types = cfg.list(AnalysisType);
  // Bounded by kCodeListSize as well as by the count, so a larger count cannot run past the list.
  for (int t = 0; t < types.count && t < kCodeListSize; ++t) {
    out.push_back({TableName(cfg, t, taken), AnalysisTemplateHeads(cfg, t)});
    taken.push_back(out.back().name);
  }
  return out;
}

bool WriteCsvHeads(const std::string& path, const std::vector<std::string>& heads) {
  std::string line;
  for (size_t i = 0; i < heads.size(); ++i) {
    if (i) line += ',';
    AppendCsvField(line, heads[i]);
  }
  line += "\r\n";
  // Binary mode keeps the CRLF as written on every platform. The pointer closes the file on the
  // early return.
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f || std::fwrite(line.data(), 1, line.size(), f.get()) != line.size()) return false;
  // Buffered data may reach the disk only at closing, so the result of fclose decides success.
  // release() gives up ownership first, otherwise the file would be closed twice.
  return std::fclose(f.release()) == 0;
}

bool WriteWorkbook(const std::string& path, const std::vector<Table>& tables) {
  lxw_workbook* wb = workbook_new(path.c_str());
  if (!wb) return false;
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  lxw_format* text = workbook_add_format(wb);
  format_set_num_format(text, "@");  // IDs and codes stay as typed
  bool ok = true;
  for (const Table& t : tables) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, t.name.c_str());
    if (!ws) {
      ok = false;
      break;
    }
    for (lxw_col_t c = 0; c < t.heads.size(); ++c) {
      // The text format is set on the whole column, so it also applies to the cells filled in
      // later; the head cell has its own bold format.
      worksheet_set_column(ws, c, c, 16, text);
      ok = ok && worksheet_write_string(ws, 0, c, t.heads[c].c_str(), bold) == LXW_NO_ERROR;
    }
    // Keeps the row of heads in view while the sheet is scrolled.
    worksheet_freeze_panes(ws, 1, 0);
  }
  if (!ok) {
    lxw_workbook_free(wb);
    std::remove(path.c_str());
    return false;
  }
  // Closing is what writes the file, and it also frees the workbook, so wb must not be used or
  // freed afterwards.
  return workbook_close(wb) == LXW_NO_ERROR;
}

}  // namespace

std::vector<std::string> WriteImportTemplate(const std::string& chosen, const Configuration& cfg, std::string& failed) {
  const std::vector<Table> tables = TemplateTables(cfg);
  std::vector<std::string> files;
  // A name that the CSV naming rule leaves unchanged already is a CSV name; any other goes the
  // workbook way.
  const bool csv = TableFileName(chosen, TableFormat::kCsv) == chosen;
  if (!csv) {
    const std::string path = TableFileName(chosen, TableFormat::kXlsx);
    if (!WriteWorkbook(path, tables)) {
      failed = path;
      return {};
    }
    return {path};
  }
  for (size_t i = 0; i < tables.size(); ++i) {
    const std::string path = i == 0 ? chosen : CsvTablePath(chosen, tables[i].name);
    if (!WriteCsvHeads(path, tables[i].heads)) {
      // Deletes the tables written before the failure, so that they are not taken for a complete
      // template.
      for (const std::string& f : files) std::remove(f.c_str());
      failed = path;
      return {};
    }
    files.push_back(path);
  }
  return files;
}

}  // namespace kovra
