/*
 * Turns privileges, the page's state and typed texts into decisions the analyses editor can apply,
 * touching no widget and keeping nothing between calls. Visibility is set arithmetic over control
 * ids: the ranges each privilege grants are united, then masked by whether an analysis is held.
 * Drawing and reading back form a pair: the result rows are handed out as texts, and at save time
 * a text equal to the one drawn gives back the original value, not a parsed one. The caller
 * therefore has to keep each drawn text and its value until the save.
 */
#include "pages/samples/analysis_edit_logic.h"

#include "config/numbers.h"
#include "frame/scroll_rules.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <set>

#include "config/numbers.h"
#include "controls/date_text.h"
#include "pages/samples/samples_edit_logic.h"
#include "pages/shared/rights.h"
#include "pages/shared/value_import.h"

namespace kovra {
namespace {

using namespace analysis_edit;

// Ids in ranges: {first, last} pairs.
using IdRanges = std::initializer_list<std::pair<int, int>>;

// Both ends are included, so a single control is written {id, id}. The set absorbs ids that
// several tables share.
void Add(std::set<int>& ids, IdRanges ranges) {
  for (auto [first, last] : ranges)
    for (int id = first; id <= last; ++id) ids.insert(id);
}

// The grid: labels, values and "x" buttons of the 11 rows (the values'
// run follows the labels' run).
static_assert(kFirstValue == kLastLabel + 1);
// Row 0's label (1020) lies apart from the others. kGridRest, 1029 to 1049, takes the labels of
// rows 1 to 10 and all 11 values in one range, which holds only while the assertion above does.
constexpr std::pair<int, int> kLabel0{kFirstLabel, kFirstLabel}, kGridRest{kMoreLabels, kLastValue},
    kClears{kFirstClear, kLastClear};

// Hidden first, then shown by the privileges.
constexpr IdRanges kHiddenFirst = {kLabel0, kGridRest, kClears, {kScroll, kScroll}, {kType, kType},
                                   {kTypeLabel, kTypeLabel}, {kDate, kDate}, {kDateLabel, kDateLabel},
                                   {kFromClipboard, kFromFile}, {kFiles, kFiles}, {kFilesLabel, kFilesLabel},
                                   {kAddFile, kDeleteFile}, {kAdd, kSave}, {kDescrLabel, kDescrLabel},
                                   {kDescr, kDescr}, {kAnalyse, kAnalyse}, {kExtract, kExtract}};
// Hidden by the template and shown only by the privileges.
constexpr IdRanges kStartHidden = {{kLoad, kLoad}, {kPrevious, kPrevious}, {kNavigator, kNavigator},
                                   {kNext, kNext}, {kDelete, kDelete}};
// Shown only while the page holds an analysis.
constexpr IdRanges kAnalysisFields = {kLabel0, kGridRest, kClears, {kScroll, kScroll}, {kType, kType},
                                      {kTypeLabel, kTypeLabel}, {kDate, kDate}, {kDateLabel, kDateLabel},
                                      {kFromClipboard, kFromFile}, {kDescr, kDescr}, {kFiles, kFiles},
                                      {kFilesLabel, kFilesLabel}, {kAddFile, kDeleteFile}, {kExtract, kExtract}};

// Covers every id of the two hidden tables. A control added to either of them must be added here
// too, or EditAnalysis alone will not show it.
constexpr IdRanges kEditAnyShows = {kLabel0, kGridRest, kClears, {kScroll, kScroll}, {kDescr, kDescr},
                                    {kDescrLabel, kDescrLabel}, {kType, kType}, {kTypeLabel, kTypeLabel},
                                    {kDate, kDate}, {kDateLabel, kDateLabel}, {kFromClipboard, kFromFile},
                                    {kPrevious, kPrevious}, {kNavigator, kNavigator}, {kNext, kNext},
                                    {kFiles, kFiles}, {kFilesLabel, kFilesLabel}, {kAddFile, kDeleteFile},
                                    {kDelete, kDelete}, {kAdd, kSave}, {kExtract, kExtract}, {kLoad, kLoad},
                                    {kAnalyse, kAnalyse}};
// Stepping, loading and saving without type, date, description or documents. The range is {kSave,
// kSave} on purpose: starting it at kAdd would also show the add button.
constexpr IdRanges kResultsShows = {kLabel0, kGridRest, kClears, {kScroll, kScroll}, {kFromClipboard, kFromFile},
                                    {kPrevious, kPrevious}, {kNavigator, kNavigator}, {kNext, kNext},
                                    {kSave, kSave}, {kLoad, kLoad}};
// Applies only in new-record mode, and so has no stepping, loading or deleting. {kAdd, kSave}
// brings in the save button, which AddAnalysis does not give outside that mode.
constexpr IdRanges kAddNewShows = {kLabel0, kGridRest, kClears, {kScroll, kScroll}, {kType, kType},
                                   {kTypeLabel, kTypeLabel}, {kDate, kDate}, {kDateLabel, kDateLabel},
                                   {kFromClipboard, kFromFile}, {kFiles, kFiles}, {kFilesLabel, kFilesLabel},
                                   {kAddFile, kDeleteFile}, {kAdd, kSave}, {kDescrLabel, kDescrLabel},
                                   {kDescr, kDescr}};

}  // namespace

// Row 0 gives 1020, row 1 gives 1029 and row 10 gives 1038. The row is not checked, so the caller
// keeps it within 0 to 10.
int ResultLabelId(int row) { return row == 0 ? kFirstLabel : kMoreLabels + row - 1; }

// Privileges only add controls and none takes away what another shows, so the order of the three
// checks does not matter.
std::vector<ControlShown> AnalysisControlsVisibility(RoleFlags role, bool newRecordMode, bool hasAnalysis) {
  std::set<int> all, shown, fields;
  Add(all, kHiddenFirst);
  Add(all, kStartHidden);
  Add(fields, kAnalysisFields);
  if (May(role, Right::EditAnalysis)) Add(shown, kEditAnyShows);
  if (May(role, Right::EditResults)) Add(shown, kResultsShows);
  if (May(role, Right::AddAnalysis)) {
    if (newRecordMode) Add(shown, kAddNewShows);
    else shown.insert(kAdd);
  }
  std::vector<ControlShown> out;
  // Walks the hidden tables, not the granted ids: a control named only in a privilege's table
  // would never be reported. With EditResults and no analysis held, kSave is visible because it is
  // no analysis field, while kScroll stays hidden. The result is sorted by id, each id once.
  for (int id : all) out.push_back({id, shown.count(id) != 0 && (hasAnalysis || fields.count(id) == 0)});
  return out;
}

// The label holds no personal data: it names the sample for those who see
// the users' page, the short "ID:" is for everyone else.
const char* SampleLabelText(RoleFlags role) { return May(role, Right::ViewUsers) ? "ID образца:" : "ID:"; }

bool MayReadAnalyses(RoleFlags role) { return May(role, Right::ReadSamples); }

// A new record's rows are drawn even for a user without SeeResults.
bool DrawsResultRows(RoleFlags role, bool newRecordMode) { return newRecordMode || May(role, Right::SeeResults); }

bool MayStoreResults(RoleFlags role, bool justAdded) { return MayChangeResults(role, justAdded); }

// The sense is inverted: true means the type and date may not be changed.
bool IsRestricted(RoleFlags role, bool justAdded) { return !MayChangeAnalysisFields(role, justAdded); }

// Whoever may type results may import them.
bool MayImport(RoleFlags role, bool justAdded) { return MayChangeResults(role, justAdded); }

bool MaySaveNewAnalysis(RoleFlags role) { return May(role, Right::SaveNewAnalysis); }

// Saving an existing analysis hangs on EditResults, not on EditAnalysis or the right to save a new
// one.
bool MaySaveAnalysis(RoleFlags role) { return May(role, Right::EditResults); }

const char* ManySamplesMessage(RoleFlags role) {
  return May(role, Right::SeeResults)
             ? "(28238)Внутренняя ошибка: num_recordsS>1"
             : "(28237)Внутренняя ошибка: num_recordsS>1";
}

// Without withinCount the name is read straight from the table, even past the type's count. The
// range check must come first, because a negative index cast to size_t would land far outside the
// arrays.
std::string ResultLabel(const Configuration& cfg, int type, int r, bool withinCount) {
  if (withinCount) return cfg.ResultName(type, r);
  if (type < 0 || type >= kResultTypes || r < 0 || r >= kResultSlots) return {};
  return cfg.results[static_cast<size_t>(type)].names[static_cast<size_t>(r)];
}

std::string ResultValueText(double value) { return IsNoValue(value) ? std::string() : FormatG(value); }

// Rows outside the results keep two empty strings. From firstRow 189 all 11 rows are filled (189
// to 199); from 195 only the first five are.
std::array<ResultRow, kVisibleRows> ResultRows(const Configuration& cfg, const AnalysisRecord& a, int type,
                                               int firstRow, bool withinCount) {
  std::array<ResultRow, kVisibleRows> rows;
  for (int i = 0; i < kVisibleRows; ++i) {
    const int r = firstRow + i;
    if (r < 0 || r >= kResultCount) continue;
    rows[static_cast<size_t>(i)] = {ResultLabel(cfg, type, r, withinCount),
                                    ResultValueText(a.RES[static_cast<size_t>(r)])};
  }
  return rows;
}

// The upper limit is 200 - 11 = 189, so the last screen ends exactly at result 199.
int ScrolledFirstRow(ScrollAction action, int firstRow, int thumb) {
  return NextScrollPosition(firstRow, action, thumb, 0, kLastFirstRow);
}

std::string NavigatorEntry(int index, int count, uint64_t id) { return NavigatorText(index, count, id); }

std::optional<uint64_t> ParseSampleId(std::string_view text) { return ParseU64(text); }

// The comparison must come before parsing. A stored 1.23456789 is drawn as "1.23457"; left alone
// it returns 1.23456789, whereas parsing the text would store the rounded number. A row drawn
// empty and left empty likewise keeps its own value instead of becoming kEmptiedValue.
double TypedResult(std::string_view text, std::string_view drawn, double drawnValue) {
  if (text == drawn) return drawnValue;
  return ReadValueText(text).value_or(kEmptiedValue);
}

// The order of the checks matters: an untouched text wins even when it is blank or would read as
// another date. After that, empty text or only spaces and tabs means an unknown date, which is a
// valid answer, while nullopt is kept for text that cannot be read.
std::optional<DbDate> TypedDate(std::string_view text, std::string_view written, const DbDate& writtenDate) {
  if (text == written) return writtenDate;
  if (text.find_first_not_of(" \t") == std::string_view::npos) return DbDate{};
  DbDate d;
  if (!ParseDateFieldText(text, d)) return std::nullopt;
  return d;
}

}  // namespace kovra
