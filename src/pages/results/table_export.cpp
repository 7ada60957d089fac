/*
 * Turns samples, patients and analyses into typed table cells and sends them one by one to a
 * CellSink, which decides on the file format. PlanAnalysisTables comes first: it finds the
 * analysis types in use, names a table for each and fixes its result heads, whose number the row
 * writer must then be given. Nothing but position ties a cell to its head, so SampleCells and
 * WriteAnalysisRow must follow SampleColumns and AnalysisColumns column for column, under the same
 * ExportFields. Stored cp1251 texts become UTF-8 on the way out.
 */
#include "pages/results/table_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "config/cp1251.h"
#include "db/connection.h"
#include "pages/shared/plural_text.h"
#include "pages/shared/rights.h"

namespace kovra {
namespace {

constexpr size_t kSheetNameMax = 31;

std::vector<std::string> ListTexts(const Configuration& cfg, CodeListId id) {
  std::vector<std::string> out;
  const CodeList& list = cfg.list(id);
  // A text's position in the result is its code, which CodeText relies on; no entry may be
  // skipped, not even an empty one.
  for (int i = 0; i < list.count && i < kCodeListSize; ++i) out.push_back(Cp1251ToUtf8(list[i]));
  return out;
}

// A negative code or one past the list gives an empty text instead of failing. The static string
// lets that case return a reference too; otherwise the reference points into texts and lives as
// long as it does.
const std::string& CodeText(const std::vector<std::string>& texts, int32_t code) {
  static const std::string none;
  return code >= 0 && static_cast<size_t>(code) < texts.size() ? texts[static_cast<size_t>(code)] : none;
}

// This helper and the next three keep the promises of CellSink: no empty text, unknown date or
// missing number reaches it. Empty() is still called, because the cell must take up its column or
// all later ones would shift.
void TextCell(CellSink& out, std::string_view utf8) {
  if (utf8.empty()) out.Empty();
  else out.Text(utf8);
}

void StoredText(CellSink& out, const std::string& cp1251) {
  if (cp1251.empty()) out.Empty();
  else out.Text(Cp1251ToUtf8(cp1251));
}

void DateCell(CellSink& out, const DbDate& d) {
  if (IsUnknownDate(d)) out.Empty();
  else out.Date(d);
}

void NumberCell(CellSink& out, double v) {
  if (HasExportValue(v)) out.Number(v);
  else out.Empty();
}

// The order and the conditions here mirror SampleColumns; a column added in one must be added at
// the same place in the other.
void SampleCells(CellSink& out, const ExportNames& names, const SampleRecord& s, const PatientRecord& p,
                 const ExportFields& fields) {
  out.Id(s.ID);
  // A patient ID of 0 stands for no patient and leaves the cell empty.
  if (s.PATID != 0) out.Id(s.PATID);
  else out.Empty();
  if (fields.personal) {
    StoredText(out, p.LNAME);
    StoredText(out, p.FNAME);
    StoredText(out, p.MNAME);
    DateCell(out, p.BDATE);
  }
  if (!fields.sampleDetails) return;
  TextCell(out, CodeText(names.sampleTypes, s.TYPE));
  TextCell(out, CodeText(names.sources, s.SOURCETYPE));
  DateCell(out, s.SDATE);
  DateCell(out, s.RDATE);
  NumberCell(out, s.RNAQ);
  NumberCell(out, s.RIN);
  TextCell(out, CodeText(names.conditions, s.LOCTYPE));
  TextCell(out, CodeText(names.forms, s.SFORM));
  DateCell(out, s.STORDATE);
  StoredText(out, s.LOCDESCR);
  StoredText(out, s.DESCR);
}

// Letter case ignored as spreadsheets compare sheet names (cp1251 letters).
bool SameName(const std::string& a, const std::string& b) {
  const auto ca = Utf8ToCp1251(a), cb = Utf8ToCp1251(b);
  // A name that does not fit into cp1251 cannot be compared without case, so it is compared byte
  // for byte.
  if (!ca || !cb) return a == b;
  return CompareIgnoringCase(*ca, *cb) == 0;
}

bool Taken(const std::string& name, const std::vector<std::string>& taken) {
  for (const std::string& t : taken)
    if (SameName(name, t)) return true;
  return false;
}

}  // namespace

std::string ExportNumberText(double v) {
  if (!HasExportValue(v)) return {};
  // to_chars without a precision gives the shortest text that reads back as the same double and
  // ignores the locale. The longest such text has 24 characters, for example
  // "-2.2250738585072014e-308", so 32 are enough.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Only a date with all parts zero is unknown. A partly known one such as 1985-00-00 is a value:
// ExportDateText writes it as it stands, and IsSpreadsheetDate turns it down.
bool IsUnknownDate(const DbDate& d) { return d == DbDate{}; }

std::string ExportDateText(const DbDate& d) {
  if (IsUnknownDate(d)) return {};
  std::string out;
  AppendPadded(out, d.year, 4);
  out += '-';
  AppendPadded(out, d.month, 2);
  out += '-';
  AppendPadded(out, d.day, 2);
  return out;
}

bool IsSpreadsheetDate(const DbDate& d) {
  // This check also protects the table lookup below, which needs a month from 1 to 12.
  if (d.year < 1900 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 1900 divides by 100 but not by 400, so 1900-02-29 is refused, while 2000-02-29 is accepted.
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  const int last = kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
  return d.day <= last;
}

void AppendCsvField(std::string& out, std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += s;
    return;
  }
  out += '"';
  // Each quote inside is written twice: a"b goes out as "a""b". Commas and line ends need only the
  // surrounding quotes.
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

ExportNames::ExportNames(const Configuration& cfg)
    : sampleTypes(ListTexts(cfg, SampleType)),
      sources(ListTexts(cfg, SampleSourceType)),
      conditions(ListTexts(cfg, SampleLocationType)),
      forms(ListTexts(cfg, SampleStorageFormType)),
      analysisTypes(ListTexts(cfg, AnalysisType)) {}

std::string SamplesTableName() { return "Образцы"; }

int ResultColumns(const Configuration& cfg, int32_t type, int lastValued) {
  const int named = std::clamp<int>(cfg.ResultCount(type), 0, kResultCount);
  // lastValued is an index, or -1 when no result holds a value. With 5 named results and
  // lastValued 7 the table gets max(5, 8) = 8 columns; with -1 it keeps its 5.
  return std::clamp(std::max(named, lastValued + 1), 0, kResultCount);
}

std::string TableName(const Configuration& cfg, int32_t type, const std::vector<std::string>& taken) {
  std::string base = cfg.ShortName(AnalysisTypeShort, AnalysisTypeShort, type);
  // Works on cp1251, where each character is one byte, so replacing a byte cannot damage a
  // Cyrillic letter.
  for (char& c : base)
    if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos) c = '_';
  while (!base.empty() && (base.front() == '\'' || base.front() == ' ')) base.erase(base.begin());
  while (!base.empty() && (base.back() == '\'' || base.back() == ' ')) base.pop_back();
  // Reached with an empty name also when the short name held only blanks and apostrophes, which
  // were trimmed just above.
  if (base.empty()) base = Cp("Тип ") + std::to_string(type);
  // cp1251 holds one character a byte: the length is the spreadsheet's.
  std::string name = base.substr(0, kSheetNameMax);
  // The suffix is tried as " (5)" for type 5, then " (5.1)", " (5.2)" and so on until the name is
  // free. Each try starts from base, not from the last name, so suffixes do not pile up. A base of
  // 31 characters is cut to 27 to make room for " (5)", which keeps the total at 31.
  for (int n = 0; Taken(Cp1251ToUtf8(name), taken); ++n) {
    const std::string suffix = " (" + std::to_string(type) + (n > 0 ? "." + std::to_string(n) : "") + ")";
    name = base.substr(0, kSheetNameMax - suffix.size()) + suffix;
  }
  return Cp1251ToUtf8(name);
}

std::vector<AnalysisTable> PlanAnalysisTables(const std::vector<SampleRecord>& samples, const Configuration& cfg) {
  struct Seen {
    int lastValued = -1;
    int64_t rows = 0;
  };
  // The ordered map is what puts the tables in ascending order of type.
  std::map<int32_t, Seen> types;
  for (const SampleRecord& s : samples)
    for (const AnalysisRecord& a : s.analyses) {
      Seen& seen = types[a.TYPE];
      ++seen.rows;
      // Searches from the last result down, and only above the highest index known so far. Once
      // index 7 has held a value, further analyses of the type are checked from the end down to 8.
      for (int i = kResultCount - 1; i > seen.lastValued; --i)
        if (HasExportValue(a.RES[static_cast<size_t>(i)])) {
          seen.lastValued = i;
          break;
        }
    }
  std::vector<AnalysisTable> out;
  // The samples table's name is taken from the start, so an analysis type with the same short name
  // gets a suffix.
  std::vector<std::string> taken{SamplesTableName()};
  for (const auto& [type, seen] : types) {
    AnalysisTable t;
    t.type = type;
    t.rows = seen.rows;
    t.name = TableName(cfg, type, taken);
    taken.push_back(t.name);
    const int columns = ResultColumns(cfg, type, seen.lastValued);
    for (int i = 0; i < columns; ++i) {
      const std::string name = cfg.ResultName(type, i);
      // A result without a name is headed by its number from 1: index 7 becomes "P8".
      t.resultHeads.push_back(name.empty() ? "P" + std::to_string(i + 1) : Cp1251ToUtf8(name));
    }
    out.push_back(std::move(t));
  }
  return out;
}

ExportFields ExportFieldsFor(RoleFlags role) {
  // Filled by position: personal first, then sampleDetails.
  return {May(role, Right::SeePersonalData), May(role, Right::SeeSampleDetails)};
}

std::vector<TableColumn> SampleColumns(const ExportFields& fields) {
  std::vector<TableColumn> c = {{"ID образца", ExportKind::kId}, {"ID пациента", ExportKind::kId}};
  if (fields.personal)
    c.insert(c.end(), {{"Фамилия", ExportKind::kText},
                       {"Имя", ExportKind::kText},
                       {"Отчество", ExportKind::kText},
                       {"Дата рождения", ExportKind::kDate}});
  if (!fields.sampleDetails) return c;
  c.insert(c.end(), {{"Тип образца", ExportKind::kText},
                     {"Источник", ExportKind::kText},
                     {"Дата забора", ExportKind::kDate},
                     {"Дата выделения РНК", ExportKind::kDate},
                     {"Количество РНК", ExportKind::kNumber},
                     {"RIN", ExportKind::kNumber},
                     {"Условия хранения", ExportKind::kText},
                     {"Форма хранения", ExportKind::kText},
                     {"Дата постановки на хранение", ExportKind::kDate},
                     {"Место хранения", ExportKind::kText},
                     {"Описание образца", ExportKind::kText}});
  return c;
}

std::vector<TableColumn> AnalysisColumns(const ExportFields& fields, const AnalysisTable& table) {
  std::vector<TableColumn> c = SampleColumns(fields);
  c.insert(c.end(), {{"ID анализа", ExportKind::kId},
                     {"Тип анализа", ExportKind::kText},
                     {"Дата анализа", ExportKind::kDate},
                     {"Описание анализа", ExportKind::kText}});
  // The result heads come last, so their number may differ from table to table without moving the
  // fixed columns.
  for (const std::string& head : table.resultHeads) c.push_back({head, ExportKind::kNumber});
  return c;
}

void WriteSampleRow(CellSink& out, const ExportNames& names, const SampleRecord& s, const PatientRecord& p,
                    const ExportFields& fields) {
  SampleCells(out, names, s, p, fields);
  out.EndRow();
}

void WriteAnalysisRow(CellSink& out, const ExportNames& names, const SampleRecord& s, const PatientRecord& p,
                      const ExportFields& fields, const AnalysisRecord& a, int resultColumns) {
  SampleCells(out, names, s, p, fields);
  out.Id(a.ID);
  TextCell(out, CodeText(names.analysisTypes, a.TYPE));
  DateCell(out, a.ADATE);
  StoredText(out, a.DESCR);
  // resultColumns should be the number of the table's result heads. Missing values still send an
  // empty cell, so every row of a table has the same width.
  for (int i = 0; i < resultColumns && i < kResultCount; ++i) NumberCell(out, a.RES[static_cast<size_t>(i)]);
  out.EndRow();
}

std::string TableExportSummary(const std::vector<SampleRecord>& samples, const Configuration& cfg) {
  int analyses = 0;
  for (const SampleRecord& s : samples) analyses += s.analysisCount();
  std::string text = PluralText(static_cast<int>(samples.size()), "образец", "образца", "образцов") + ", " +
                     PluralText(analyses, "анализ", "анализа", "анализов");
  // Plans with the same function as the export itself, so the names and row counts shown are those
  // of the tables written from the same samples.
  const std::vector<AnalysisTable> tables = PlanAnalysisTables(samples, cfg);
  for (size_t i = 0; i < tables.size(); ++i)
    text += (i == 0 ? ": " : ", ") + tables[i].name + " — " + std::to_string(tables[i].rows);
  return text;
}

std::string TableExportColumnsNote(const ExportFields& fields) {
  if (!fields.sampleDetails)
    return "Образцы и пациенты: только ID. Данные образцов этому пользователю не показываются, как и в карточках.";
  if (!fields.personal)
    return "Пациенты: только ID. Фамилии, имена и даты рождения записываются для пользователей с правом видеть "
           "персональные данные.";
  return "Пациенты: ID, фамилия, имя, отчество и дата рождения.";
}

}  // namespace kovra
