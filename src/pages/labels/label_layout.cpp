/*
 * Holds the rules of label layout without any drawing: reading, checking and saving the settings,
 * placing labels on pages and composing their text. The settings file and the dialog's fields both
 * pass through ApplyLine, so single values meet the same bounds either way. LabelSettingsProblem
 * then checks the values together, which the dialog path does and the file path does not.
 * PlaceLabels and PageCount divide by the grid, so they need settings with at least one column and
 * row.
 */
#include "pages/labels/label_layout.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/cp1251.h"
#include "config/numbers.h"
#include "pages/labels/sample_code.h"
#include "pages/shared/rights.h"

namespace kovra {
namespace {

// Paper up to A3 and a little beyond; rolls of labels to 200 mm.
constexpr double kMaxPage = 500;
constexpr double kMinLabelWidth = 10, kMinLabelHeight = 8;
constexpr int kMaxGrid = 50;

struct NumberKey {
  const char* key;
  double LabelSettings::*member;
  double low, high;
};
// The keys and inclusive bounds of the measures in millimetres. Parsing and formatting share this
// table, so what is written can be read back under the same name.
constexpr NumberKey kNumbers[] = {
    {"sheet_width", &LabelSettings::sheetWidth, 20, kMaxPage},
    {"sheet_height", &LabelSettings::sheetHeight, 20, kMaxPage},
    {"margin", &LabelSettings::margin, 0, 50},
    {"label_width", &LabelSettings::labelWidth, kMinLabelWidth, kMaxPage},
    {"label_height", &LabelSettings::labelHeight, kMinLabelHeight, kMaxPage},
};
struct IntKey {
  const char* key;
  int LabelSettings::*member;
};
constexpr IntKey kInts[] = {{"columns", &LabelSettings::columns}, {"rows", &LabelSettings::rows}};

// Also drops a trailing carriage return, so files with Windows line ends read the same.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The whole text as a number, or nothing.
std::optional<double> WholeDouble(std::string_view text) {
  // ParseDouble reports how much it consumed; anything left over refuses the text, so "50mm" is
  // not taken as 50.
  size_t used = 0;
  auto v = ParseDouble(text, &used);
  if (!v || used != text.size()) return std::nullopt;
  return v;
}

// Sets one setting from its key and value. A refused value or unknown key returns false and leaves
// s as it was; both callers rely on this to keep the earlier value. For example, columns=60 is
// refused because the limit is 50.
bool ApplyLine(LabelSettings& s, std::string_view key, std::string_view value) {
  if (key == "medium") {
    if (value == "sheet") s.medium = LabelMedium::kSheet;
    else if (value == "roll") s.medium = LabelMedium::kRoll;
    else return false;
    return true;
  }
  for (const NumberKey& k : kNumbers) {
    if (key != k.key) continue;
    const auto v = WholeDouble(value);
    if (!v || *v < k.low || *v > k.high) return false;
    s.*k.member = *v;
    return true;
  }
  for (const IntKey& k : kInts) {
    if (key != k.key) continue;
    size_t used = 0;
    const auto v = ParseInt(value, &used);
    if (!v || used != value.size() || *v < 1 || *v > kMaxGrid) return false;
    s.*k.member = static_cast<int>(*v);
    return true;
  }
  return false;
}

}  // namespace

std::string LabelSettingsPath(const std::string& dataFolder) { return dataFolder + "/pars/labels.txt"; }

// Starts from the defaults and applies the lines in order, so a repeated key takes its last
// accepted value. Blank lines and lines starting with # are skipped without being listed as
// refused.
LabelSettings ParseLabelSettings(std::string_view text, std::vector<std::string>* refused) {
  LabelSettings s;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    // The last line may lack a line end; clearing the text then ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    const size_t eq = line.find('=');
    const bool ok = eq != std::string_view::npos && ApplyLine(s, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    if (!ok && refused) refused->emplace_back(line);
  }
  return s;
}

std::string FormatLabelSettings(const LabelSettings& s) {
  std::string out = "# Labels: a sheet (sizes in mm) or a roll of single labels\n";
  out += std::string("medium=") + (s.medium == LabelMedium::kRoll ? "roll" : "sheet") + "\n";
  for (const NumberKey& k : kNumbers) out += std::string(k.key) + "=" + FormatG(s.*k.member) + "\n";
  for (const IntKey& k : kInts) out += std::string(k.key) + "=" + std::to_string(s.*k.member) + "\n";
  return out;
}

LabelSettings ReadLabelSettings(const std::string& dataFolder) {
  std::ifstream in(LabelSettingsPath(dataFolder), std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return ParseLabelSettings(text.str());
}

bool WriteLabelSettings(const std::string& dataFolder, const LabelSettings& s) {
  std::error_code ec;
  // The result is not checked here: without the folder, writing the file below fails and returns
  // false.
  std::filesystem::create_directories(dataFolder + "/pars", ec);
  // Written beside it and renamed over it: an interrupted write leaves the
  // old file whole.
  const std::string path = LabelSettingsPath(dataFolder), written = path + ".new";
  {
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    out << FormatLabelSettings(s);
    // Flushing brings write errors out before the rename, and the block closes the file first.
    if (!out.flush()) return false;
  }
  std::filesystem::rename(written, path, ec);
  return !ec;
}

LabelFieldTexts LabelTextsOf(const LabelSettings& s) {
  return {s.medium,          FormatG(s.sheetWidth),  FormatG(s.sheetHeight), std::to_string(s.columns),
          std::to_string(s.rows), FormatG(s.margin), FormatG(s.labelWidth),  FormatG(s.labelHeight)};
}

std::optional<LabelSettings> LabelSettingsFromTexts(const LabelFieldTexts& t, const LabelSettings& loaded,
                                                    std::string& problem) {
  // Starting from the loaded settings gives every field a value to fall back on.
  LabelSettings s = loaded;
  s.medium = t.medium;
  struct Field {
    const std::string* text;
    const char* key;
    LabelMedium medium;
    const char* name;
  };
  const Field fields[] = {
      {&t.sheetWidth, "sheet_width", LabelMedium::kSheet, "ширина листа"},
      {&t.sheetHeight, "sheet_height", LabelMedium::kSheet, "высота листа"},
      {&t.columns, "columns", LabelMedium::kSheet, "число столбцов"},
      {&t.rows, "rows", LabelMedium::kSheet, "число строк"},
      {&t.margin, "margin", LabelMedium::kSheet, "поля"},
      {&t.labelWidth, "label_width", LabelMedium::kRoll, "ширина этикетки"},
      {&t.labelHeight, "label_height", LabelMedium::kRoll, "высота этикетки"},
  };
  for (const Field& f : fields) {
    // A decimal comma reads as the point.
    std::string value(Trim(*f.text));
    std::replace(value.begin(), value.end(), ',', '.');
    // Fields of both media are tried, but only the chosen medium's can fail. With a roll chosen,
    // columns "abc" keeps the loaded count, while label width "abc" stops with a problem.
    if (ApplyLine(s, f.key, value) || f.medium != t.medium) continue;
    problem = std::string("Неверное значение: ") + f.name + " «" + *f.text + "».";
    return std::nullopt;
  }
  // Values that pass one by one may still not fit together: a 100 mm sheet with 45 mm margins and
  // 3 columns leaves labels of about 3.3 mm.
  if (auto p = LabelSettingsProblem(s)) {
    problem = *p;
    return std::nullopt;
  }
  return s;
}

double PageWidth(const LabelSettings& s) { return s.medium == LabelMedium::kRoll ? s.labelWidth : s.sheetWidth; }
double PageHeight(const LabelSettings& s) { return s.medium == LabelMedium::kRoll ? s.labelHeight : s.sheetHeight; }
int LabelsPerPage(const LabelSettings& s) { return s.medium == LabelMedium::kRoll ? 1 : s.columns * s.rows; }

std::optional<std::string> LabelSettingsProblem(const LabelSettings& s) {
  if (s.medium == LabelMedium::kRoll) {
    if (s.labelWidth < kMinLabelWidth || s.labelHeight < kMinLabelHeight || s.labelWidth > kMaxPage ||
        s.labelHeight > kMaxPage)
      return "Размер этикетки рулона: от 10 × 8 до 500 × 500 мм.";
    return std::nullopt;
  }
  if (s.sheetWidth < 20 || s.sheetHeight < 20 || s.sheetWidth > kMaxPage || s.sheetHeight > kMaxPage)
    return "Размер листа: от 20 до 500 мм.";
  if (s.columns < 1 || s.rows < 1 || s.columns > kMaxGrid || s.rows > kMaxGrid)
    return "Столбцов и строк на листе: от 1 до 50.";
  // Measures the label left after the margins on both sides. The defaults give (210 - 10) / 3 =
  // 66.7 mm by (297 - 10) / 8 = 35.9 mm. The column and row check above must come first, as it
  // rules out dividing by zero.
  if (s.margin < 0 || (s.sheetWidth - 2 * s.margin) / s.columns < kMinLabelWidth ||
      (s.sheetHeight - 2 * s.margin) / s.rows < kMinLabelHeight)
    return "Этикетки на листе выходят меньше 10 × 8 мм: уменьшите число столбцов или строк или поля.";
  return std::nullopt;
}

std::vector<LabelPlace> PlaceLabels(const LabelSettings& s, int count) {
  std::vector<LabelPlace> places;
  // A negative count reserves nothing and yields no places.
  places.reserve(static_cast<size_t>(std::max(0, count)));
  if (s.medium == LabelMedium::kRoll) {
    for (int i = 0; i < count; ++i) places.push_back({i, {0, 0, s.labelWidth, s.labelHeight}});
    return places;
  }
  const double w = (s.sheetWidth - 2 * s.margin) / s.columns;
  const double h = (s.sheetHeight - 2 * s.margin) / s.rows;
  const int perPage = LabelsPerPage(s);
  for (int i = 0; i < count; ++i) {
    const int onPage = i % perPage;
    // Fills each row from the left, then goes down. On the default 3 × 8 sheet, label 4 lands in
    // column 1, row 1, at about x = 71.7 and y = 40.9 mm; label 24 starts page 1.
    places.push_back({i / perPage, {s.margin + (onPage % s.columns) * w, s.margin + (onPage / s.columns) * h, w, h}});
  }
  return places;
}

int PageCount(const LabelSettings& s, int count) {
  const int perPage = LabelsPerPage(s);
  // Rounds up: 25 labels at 24 per page give (25 + 23) / 24 = 2 pages.
  return count <= 0 ? 0 : (count + perPage - 1) / perPage;
}

bool LabelNamesAllowed(RoleFlags role) { return May(role, Right::SeePersonalData); }

// Builds the lines in cp1251, from top to bottom. The patient's ID is printed whatever the role;
// only the name depends on the request, the role, a known patient and a last name that is not
// empty.
LabelContent LabelFor(const SampleRecord& sample, const PatientRecord* patient, const Configuration& cfg,
                      RoleFlags role, bool namesAsked) {
  LabelContent label;
  label.code = SampleCode(sample.ID);
  label.lines.push_back(Cp("Образец ") + std::to_string(sample.ID));
  const std::string& type = cfg.ShortName(SampleTypeShort, SampleType, sample.TYPE);
  if (!type.empty()) label.lines.push_back(type);
  // A date of 1 January 1900 counts as not set and gets no line.
  if (sample.SDATE.year > 1900 || sample.SDATE.month > 1 || sample.SDATE.day > 1)
    label.lines.push_back(FormatListDate(sample.SDATE));
  label.lines.push_back(Cp("Пациент ") + std::to_string(sample.PATID));
  if (namesAsked && LabelNamesAllowed(role) && patient && !patient->LNAME.empty()) {
    // The last name and initials: a label has room for little more.
    std::string initials;
    // In cp1251 a letter is one byte, so the first byte is the whole initial; this would cut
    // letters in UTF-8. Empty parts are skipped.
    for (const std::string* part : {&patient->FNAME, &patient->MNAME})
      if (!part->empty()) initials += std::string(1, part->front()) + ".";
    label.lines.push_back(initials.empty() ? patient->LNAME : patient->LNAME + " " + initials);
  }
  return label;
}

}  // namespace kovra
