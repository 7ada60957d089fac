/*
 * Writes the planned tables either as one XLSX workbook or as a CSV file per table. ExportTables
 * lets WriteCsv or WriteXlsx fill temporary files kept by Staging and renames them only when
 * everything was written. Both take their rows from Tables, which sends cells to a CellSink:
 * CsvFile or XlsxSheet. A shared RowCounter reports progress after each row and passes a
 * cancellation back as false. The sinks' cell methods return nothing, so they remember errors,
 * which must be asked for once a table is complete.
 */
#include "pages/results/table_files.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <charconv>
#include <cstdio>
#include <memory>

#include "frame/file_folder.h"
#include "pages/results/xlsx_numbers.h"
#include "pages/shared/plural_text.h"

namespace kovra {
namespace {

// Only s is lowered, so end must be given in lower case. ASCII letters alone are folded, whatever
// the locale.
bool EndsWithIgnoringCase(const std::string& s, std::string_view end) {
  if (s.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    char c = s[s.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

// ---- files under temporary names ----

// Files written beside their final names and renamed all together; whatever
// is not committed is removed.
class Staging {
 public:
  ~Staging() {
    // After a successful Commit the list is empty and nothing is removed; on every other way out
    // the temporary files listed here go.
    for (const auto& f : files_) ::unlink(f.temp.c_str());
  }
  // A new temporary file beside `final`, open for writing; -1 when the
  // folder takes none.
  int Add(const std::string& final) {
    const size_t slash = final.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : final.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? final : final.substr(slash + 1);
    // "/d/t.csv" gives "/d/.t.csv.XXXXXX" and a bare "t.csv" gives "./.t.csv.XXXXXX". The
    // temporary file lies in the folder of the final one, because rename cannot move a file to
    // another file system.
    std::string temp = dir + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
    // mkstemp replaces the X's in temp itself, so the name may be stored only after the call. The
    // open descriptor belongs to the caller, who has to close it.
    const int fd = ::mkstemp(temp.data());
    if (fd >= 0) files_.push_back({final, temp});
    return fd;
  }
  const std::string& TempOf(size_t i) const { return files_[i].temp; }
  size_t size() const { return files_.size(); }
  // Every file under its final name, with the permissions a new file gets;
  // false (and none of them in place) when one cannot be moved.
  bool Commit(std::string& failed) {
    // The mask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // mkstemp makes files that only their owner can read, so each gets the usual permissions
    // before it is moved: with mask 022, 0666 becomes 0644.
    for (size_t i = 0; i < files_.size(); ++i) {
      ::chmod(files_[i].temp.c_str(), 0666 & ~mask);
      if (::rename(files_[i].temp.c_str(), files_[i].final.c_str()) != 0) {
        failed = files_[i].final;
        for (size_t k = 0; k < i; ++k) ::unlink(files_[k].final.c_str());
        // The entries before i have no temporary file any more. The one that failed and those
        // after it stay listed, and the destructor removes them.
        files_.erase(files_.begin(), files_.begin() + static_cast<std::ptrdiff_t>(i));
        return false;
      }
    }
    files_.clear();
    return true;
  }

 private:
  struct File {
    std::string final, temp;
  };
  std::vector<File> files_;
};

// ---- CSV ----

class CsvFile : public CellSink {
 public:
  // Takes over the descriptor. If no stream can be made from it, it is closed here, f_ stays null
  // and Close later returns false.
  explicit CsvFile(int fd) : f_(::fdopen(fd, "wb")) {
    if (!f_) ::close(fd);
    else std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
  }
  // Reached with an open stream only when Close was not called, as after a cancellation; the
  // result no longer matters then.
  ~CsvFile() override {
    if (f_) std::fclose(f_);
  }
  // An empty cell adds no text, only its comma: a, empty, b gives "a,,b".
  void Empty() override { Separate(); }
  void Text(std::string_view s) override {
    Separate();
    AppendCsvField(line_, s);
  }
  void Number(double v) override {
    Separate();
    char buf[32];
    line_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  }
  void Id(uint64_t v) override {
    Separate();
    // The largest 64-bit ID has 20 digits.
    char buf[24];
    line_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  }
  void Date(const DbDate& d) override {
    Separate();
    line_ += ExportDateText(d);
  }
  void EndRow() override {
    line_ += "\r\n";
    // A row goes out in one write. A failure is only noted, since EndRow returns nothing; further
    // rows are still accepted, and Close reports it.
    if (!f_ || std::fwrite(line_.data(), 1, line_.size(), f_) != line_.size()) failed_ = true;
    line_.clear();
    first_ = true;
  }
  // False when anything could not be written.
  bool Close() {
    if (!f_) return false;
    const bool ok = std::fflush(f_) == 0 && !std::ferror(f_);
    // A statement of its own, so the stream is closed even when flushing failed. Setting f_ to
    // null then keeps the destructor from closing it twice.
    const bool closed = std::fclose(f_) == 0;
    f_ = nullptr;
    return ok && closed && !failed_;
  }

 private:
  void Separate() {
    // A flag, not a test for an empty line: after an empty first cell line_ is still empty, yet
    // the next cell needs its comma.
    if (!first_) line_ += ',';
    first_ = false;
  }
  FILE* f_;
  std::string line_;
  bool first_ = true, failed_ = false;
};

// ---- XLSX ----

// libxlsxwriter formats its numbers with printf: in the user's locale a
// decimal comma would go into the file. The thread keeps the "C" locale
// while it writes.
class CLocale {
 public:
  // If the locale cannot be made, the thread keeps the one it has and the destructor does nothing.
  CLocale() : c_(::newlocale(LC_ALL_MASK, "C", nullptr)), old_(c_ ? ::uselocale(c_) : nullptr) {}
  ~CLocale() {
    // The old locale is put back before the new one is freed, as a locale still in use must not be
    // freed.
    if (!c_) return;
    ::uselocale(old_);
    ::freelocale(c_);
  }

 private:
  // The order of declaration counts: c_ is initialised first, and old_ is computed from it.
  locale_t c_, old_;
};

struct XlsxFormats {
  lxw_format* head = nullptr;
  lxw_format* date = nullptr;
  lxw_format* exact = nullptr;  // marks a number that needs seventeen digits
  int exactStyle = 0;
};

}  // namespace

// Fills out with the cell's form of s and returns how many bytes of s it holds; a result below
// s.size() means the text was cut.
size_t XlsxCellText(std::string_view s, std::string& out) {
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };
  out.clear();
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // XLSX readers take "_x" with four hex digits and "_" for an encoded character. A text that
    // really contains "_x0041_" is written as "_x005F_x0041_", where the first part stands for the
    // underscore itself. The size test keeps s[i + 6] inside the text.
    const bool escape = s.compare(i, 2, "_x") == 0 && i + 6 < s.size() && hex(s[i + 2]) && hex(s[i + 3]) &&
                        hex(s[i + 4]) && hex(s[i + 5]) && s[i + 6] == '_';
    // Only a character's first byte counts, so a text is cut between characters.
    const size_t adds = (escape ? 6 : 0) + ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 ? 1 : 0);
    // A continuation byte adds 0 and chars never exceeds the limit, so the test can fail only at
    // the first byte of a character. An escape goes in together with its underscore or not at all.
    if (chars + adds > kXlsxCellChars) return i;
    chars += adds;
    if (escape) out += "_x005F";
    out += s[i];
  }
  return s.size();
}

namespace {

// Writes one worksheet from top to bottom. Heads must be called first, as it fills row 0 and sets
// the body to start at row 1. The formats and the counter of cut texts are held by reference and
// must outlive the sheet.
class XlsxSheet : public CellSink {
 public:
  XlsxSheet(lxw_worksheet* ws, const XlsxFormats& formats, int& cut) : ws_(ws), formats_(formats), cut_(cut) {}
  void Heads(const std::vector<TableColumn>& columns) {
    for (lxw_col_t c = 0; c < columns.size(); ++c) {
      const double width = columns[c].kind == ExportKind::kText ? 24 : columns[c].kind == ExportKind::kId ? 11 : 12;
      Check(worksheet_set_column(ws_, c, c, width, nullptr));
      XlsxCellText(columns[c].head, text_);
      Check(worksheet_write_string(ws_, 0, c, text_.c_str(), formats_.head));
    }
    worksheet_freeze_panes(ws_, 1, 0);
    row_ = 1;
  }
  // No cell is written; moving on to the next column is enough.
  void Empty() override { ++col_; }
  void Text(std::string_view s) override {
    const size_t held = XlsxCellText(s, text_);
    // A text too long for a cell is written shortened and counted, and does not fail the export.
    if (held < s.size()) ++cut_;
    rewrite_ = rewrite_ || text_.find('\r') != std::string::npos;
    Check(worksheet_write_string(ws_, row_, col_++, text_.c_str(), nullptr));
  }
  void Number(double v) override {
    // A value such as 0.30000000000000004 needs seventeen digits to read back unchanged. It goes
    // in as text under the exact style, and RewriteMarkedNumbers is run on the closed file for the
    // sheets that hold such cells.
    if (!NeedsSeventeenDigits(v)) return Check(worksheet_write_number(ws_, row_, col_++, v, nullptr));
    rewrite_ = true;
    Check(worksheet_write_string(ws_, row_, col_++, ExactNumberText(v).c_str(), formats_.exact));
  }
  // As a double, 9007199254740993 would turn into 9007199254740992.
  void Id(uint64_t v) override {
    // Beyond 2^53 a double would change the ID: text then.
    if (v <= (uint64_t{1} << 53)) Number(static_cast<double>(v));
    else Text(std::to_string(v));
  }
  void Date(const DbDate& d) override {
    // Dates before 1900 or with a zero month or day become text in the same column.
    if (!IsSpreadsheetDate(d)) {
      Text(ExportDateText(d));
      return;
    }
    lxw_datetime dt{d.year, d.month, d.day, 0, 0, 0.0};
    Check(worksheet_write_datetime(ws_, row_, col_++, &dt, formats_.date));
  }
  void EndRow() override {
    ++row_;
    col_ = 0;
  }
  bool ok() const { return error_ == LXW_NO_ERROR; }
  // Whether the sheet is to be rewritten when the workbook is closed: a
  // number went in marked, or a text holds a CR.
  bool rewrite() const { return rewrite_; }

 private:
  void Check(lxw_error e) {
    // Keeps the first error and lets the remaining cells through; ok() is read when the table's
    // body is done.
    if (e != LXW_NO_ERROR && error_ == LXW_NO_ERROR) error_ = e;
  }
  lxw_worksheet* ws_;
  const XlsxFormats& formats_;
  int& cut_;
  lxw_row_t row_ = 0;
  lxw_col_t col_ = 0;
  lxw_error error_ = LXW_NO_ERROR;
  bool rewrite_ = false;
  std::string text_;
};

// ---- the tables, whatever the format ----

class RowCounter {
 public:
  RowCounter(const TableProgress& progress, int64_t total) : progress_(progress), total_(total) {}
  // Without a progress function nothing is counted and the export cannot be cancelled. Otherwise a
  // false from the function stops it after the row just written.
  bool Next() { return !progress_ || progress_(++done_, total_); }

 private:
  const TableProgress& progress_;
  int64_t total_, done_ = 0;
};

// What both formats share: the job, the converted code texts and the plan of analysis tables. job
// is held by reference, and its samples and config are read already while this is being built, so
// they must be set.
struct Tables {
  explicit Tables(const TableExportJob& job)
      : job(job), names(*job.config), analysis(PlanAnalysisTables(*job.samples, *job.config)) {}
  const TableExportJob& job;
  ExportNames names;
  std::vector<AnalysisTable> analysis;

  // Patients are matched to samples by index. A sample past the end of the patient list gets a
  // blank record, so its row is still written.
  const PatientRecord& PatientOf(size_t i) const {
    static const PatientRecord none;
    return i < job.patients->size() ? (*job.patients)[i] : none;
  }
  // Rows of the samples table; false when cancelled.
  bool WriteSamples(CellSink& out, RowCounter& rows) const {
    for (size_t i = 0; i < job.samples->size(); ++i) {
      WriteSampleRow(out, names, (*job.samples)[i], PatientOf(i), job.fields);
      if (!rows.Next()) return false;
    }
    return true;
  }
  bool WriteAnalyses(CellSink& out, const AnalysisTable& t, RowCounter& rows) const {
    const int columns = static_cast<int>(t.resultHeads.size());
    for (size_t i = 0; i < job.samples->size(); ++i) {
      const SampleRecord& s = (*job.samples)[i];
      for (const AnalysisRecord& a : s.analyses) {
        // Goes through all samples once per table and picks out its type, so rows keep the order
        // of the samples.
        if (a.TYPE != t.type) continue;
        WriteAnalysisRow(out, names, s, PatientOf(i), job.fields, a, columns);
        if (!rows.Next()) return false;
      }
    }
    return true;
  }
};

void WriteHeads(CellSink& out, const std::vector<TableColumn>& columns) {
  for (const TableColumn& c : columns) out.Text(c.head);
  out.EndRow();
}

using Status = TableExportOutcome::Status;

Status WriteCsv(const Tables& tables, const std::string& path, Staging& staging, RowCounter& rows,
                TableExportOutcome& outcome) {
  // One table into one file: false with the file named when it fails.
  auto file = [&](const std::string& final, const std::vector<TableColumn>& columns,
                  const std::function<bool(CellSink&)>& body) -> Status {
    // Entered before anything is written, so the list also names a file that failed or was
    // cancelled; the status tells which it is.
    outcome.files.push_back(final);
    const int fd = staging.Add(final);
    if (fd < 0) {
      outcome.failedFile = final;
      return Status::kFailed;
    }
    CsvFile csv(fd);
    WriteHeads(csv, columns);
    if (!body(csv)) return Status::kCancelled;
    // Write errors from all the rows come out here. On the cancelled path above, the destructor
    // closes the file instead.
    if (!csv.Close()) {
      outcome.failedFile = final;
      return Status::kFailed;
    }
    return Status::kWritten;
  };
  Status s = file(path, SampleColumns(tables.job.fields), [&](CellSink& out) { return tables.WriteSamples(out, rows); });
  for (const AnalysisTable& t : tables.analysis) {
    // The first table that fails or is cancelled ends the export; Staging then drops the tables
    // already finished.
    if (s != Status::kWritten) break;
    s = file(CsvTablePath(path, t.name), AnalysisColumns(tables.job.fields, t),
             [&](CellSink& out) { return tables.WriteAnalyses(out, t, rows); });
  }
  return s;
}

Status WriteXlsx(const Tables& tables, const std::string& path, Staging& staging, RowCounter& rows,
                 TableExportOutcome& outcome) {
  outcome.files.push_back(path);
  // Set in advance so that each early return names the file. It is cleared on success below, and
  // by ExportTables after a cancellation.
  outcome.failedFile = path;
  const int fd = staging.Add(path);
  if (fd < 0) return Status::kFailed;
  ::close(fd);  // the library writes the file itself when the workbook closes
  // Stays in force to the end of the function, and so also covers closing the workbook and the
  // rewriting.
  CLocale c;
  // A copy of its own, because the option takes a pointer to changeable characters; it must live
  // until the workbook is closed.
  std::string tmpdir = tables.job.tempFolder;
  lxw_workbook_options options{};
  // In this mode the library keeps only the current row in memory, so rows must be written in
  // ascending order, as XlsxSheet does.
  options.constant_memory = LXW_TRUE;
  options.tmpdir = tmpdir.empty() ? nullptr : tmpdir.data();
  lxw_workbook* wb = workbook_new_opt(staging.TempOf(staging.size() - 1).c_str(), &options);
  if (!wb) return Status::kFailed;
  XlsxFormats formats;
  formats.head = workbook_add_format(wb);
  format_set_bold(formats.head);
  formats.date = workbook_add_format(wb);
  format_set_num_format(formats.date, "yyyy-mm-dd");
  // A style no other cell has; its cells lose it again in the rewriting.
  formats.exact = workbook_add_format(wb);
  format_set_num_format(formats.exact, "General");
  formats.exactStyle = lxw_format_get_xf_index(formats.exact);
  std::vector<int> rewrite;  // sheets from 1
  int sheets = 0;

  auto sheet = [&](const std::string& name, const std::vector<TableColumn>& columns,
                   const std::function<bool(CellSink&)>& body) -> Status {
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
    if (!ws) return Status::kFailed;
    ++sheets;
    XlsxSheet out(ws, formats, outcome.cutTexts);
    out.Heads(columns);
    if (!body(out)) return Status::kCancelled;
    // Remembers the sheet's number, so that only sheets in need of it are rewritten.
    if (out.rewrite()) rewrite.push_back(sheets);
    return out.ok() ? Status::kWritten : Status::kFailed;
  };
  Status s = sheet(SamplesTableName(), SampleColumns(tables.job.fields),
                   [&](CellSink& out) { return tables.WriteSamples(out, rows); });
  for (const AnalysisTable& t : tables.analysis) {
    if (s != Status::kWritten) break;
    s = sheet(t.name, AnalysisColumns(tables.job.fields, t),
              [&](CellSink& out) { return tables.WriteAnalyses(out, t, rows); });
  }
  if (s != Status::kWritten) {
    // Frees the workbook without writing it. The temporary file made above is left to Staging to
    // remove.
    lxw_workbook_free(wb);  // nothing more is written
    return s;
  }
  // Closing writes the file and frees the workbook, also on failure, so wb must not be used or
  // freed after this.
  if (workbook_close(wb) != LXW_NO_ERROR) return Status::kFailed;
  // Needs the finished file, so it comes after the close, and it works on the temporary name, so
  // it comes before Commit.
  if (!RewriteMarkedNumbers(staging.TempOf(staging.size() - 1), formats.exactStyle, rewrite)) return Status::kFailed;
  outcome.failedFile.clear();
  return Status::kWritten;
}

}  // namespace

std::string TableFileName(const std::string& chosen, TableFormat format) {
  const std::string_view ext = format == TableFormat::kXlsx ? ".xlsx" : ".csv";
  // An ending in other letter case is kept: "t.XLSX" stays. Any other ending is added to, so
  // "t.csv" as a workbook becomes "t.csv.xlsx".
  return EndsWithIgnoringCase(chosen, ext) ? chosen : chosen + std::string(ext);
}

std::string CsvTablePath(const std::string& samplesPath, const std::string& tableName) {
  std::string stem = samplesPath;
  const size_t slash = stem.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // "/d/t.csv" with table "RNA" becomes "/d/t_RNA.csv". A file named just ".csv" keeps its name as
  // the stem, since nothing would be left of it.
  if (EndsWithIgnoringCase(stem, ".csv") && stem.size() - 4 > nameStart) stem.resize(stem.size() - 4);
  std::string suffix = tableName;
  // A slash would lead into another folder, and a zero byte would end the path early in system
  // calls.
  for (char& ch : suffix)
    if (ch == '/' || ch == '\0') ch = '_';
  return stem + "_" + suffix + ".csv";
}

// The total for the progress display: one row per sample plus one per analysis, head rows not
// included.
int64_t TableRowCount(const TableExportJob& job) {
  int64_t rows = static_cast<int64_t>(job.samples->size());
  for (const SampleRecord& s : *job.samples) rows += s.analysisCount();
  return rows;
}

TableExportOutcome ExportTables(const TableExportJob& job, TableFormat format, const std::string& path,
                                const TableProgress& progress) {
  TableExportOutcome outcome;
  const Tables tables(job);
  RowCounter rows(progress, TableRowCount(job));
  // Its destructor runs on return and removes whatever was not committed, so failure and
  // cancellation need no cleaning up here.
  Staging staging;
  outcome.status = format == TableFormat::kXlsx ? WriteXlsx(tables, path, staging, rows, outcome)
                                                : WriteCsv(tables, path, staging, rows, outcome);
  // Files are moved only after both writers have closed them; a failed move turns the written
  // status into a failure and names the file.
  if (outcome.status == Status::kWritten && !staging.Commit(outcome.failedFile)) outcome.status = Status::kFailed;
  if (outcome.status == Status::kCancelled) outcome.failedFile.clear();
  return outcome;
}

std::string TableWrittenNote(const std::vector<std::string>& files) {
  if (files.empty()) return {};
  if (files.size() == 1) return "Таблица записана: " + files.front();
  // The first file stands for all: CsvTablePath puts every further table beside the samples table.
  const std::string folder = ChosenFolder(files.front());
  std::string text = PluralText(static_cast<int>(files.size()), "файл таблиц записан", "файла таблиц записаны",
                                "файлов таблиц записаны") +
                     " в папку " + (folder.empty() ? std::string(".") : folder) + ": ";
  for (size_t i = 0; i < files.size(); ++i) {
    if (i) text += ", ";
    const size_t slash = files[i].rfind('/');
    // The folder has been named already, so only the file names are listed.
    text += slash == std::string::npos ? files[i] : files[i].substr(slash + 1);
  }
  return text;
}

}  // namespace kovra
