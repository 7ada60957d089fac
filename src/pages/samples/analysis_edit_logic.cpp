#include "pages/samples/analysis_edit_logic.h"

#include "config/numbers.h"
#include "frame/scroll_rules.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <set>

#include "config/numbers.h"
#include "controls/date_text.h"
#include "db/filters.h"
#include "db/samples.h"
#include "db/statement.h"

namespace kovra {
namespace {

using namespace analysis_edit;

// Ids in ranges: {first, last} pairs.
using IdRanges = std::initializer_list<std::pair<int, int>>;

void Add(std::set<int>& ids, IdRanges ranges) {
  for (auto [first, last] : ranges)
    for (int id = first; id <= last; ++id) ids.insert(id);
}

// The grid: labels, values and "x" buttons of the 11 rows.
constexpr std::pair<int, int> kLabel0{kFirstLabel, kFirstLabel}, kGridRest{kMoreLabels, kFirstValue + 10},
    kClears{kFirstClear, kFirstClear + 10};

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

constexpr IdRanges kEditAnyShows = {kLabel0, kGridRest, kClears, {kScroll, kScroll}, {kDescr, kDescr},
                                    {kDescrLabel, kDescrLabel}, {kType, kType}, {kTypeLabel, kTypeLabel},
                                    {kDate, kDate}, {kDateLabel, kDateLabel}, {kFromClipboard, kFromFile},
                                    {kPrevious, kPrevious}, {kNavigator, kNavigator}, {kNext, kNext},
                                    {kFiles, kFiles}, {kFilesLabel, kFilesLabel}, {kAddFile, kDeleteFile},
                                    {kDelete, kDelete}, {kAdd, kSave}, {kExtract, kExtract}, {kLoad, kLoad},
                                    {kAnalyse, kAnalyse}};
constexpr IdRanges kResultsShows = {kLabel0, kGridRest, kClears, {kScroll, kScroll}, {kFromClipboard, kFromFile},
                                    {kPrevious, kPrevious}, {kNavigator, kNavigator}, {kNext, kNext},
                                    {kSave, kSave}, {kLoad, kLoad}};
constexpr IdRanges kAddNewShows = {kLabel0, kGridRest, kClears, {kScroll, kScroll}, {kType, kType},
                                   {kTypeLabel, kTypeLabel}, {kDate, kDate}, {kDateLabel, kDateLabel},
                                   {kFromClipboard, kFromFile}, {kFiles, kFiles}, {kFilesLabel, kFilesLabel},
                                   {kAddFile, kDeleteFile}, {kAdd, kSave}, {kDescrLabel, kDescrLabel},
                                   {kDescr, kDescr}};

bool Has(RoleFlags role, RoleFlags any) { return (role & any) != 0; }

}  // namespace

int ResultLabelId(int row) { return row == 0 ? kFirstLabel : kMoreLabels + row - 1; }

std::vector<ControlShown> AnalysisControlsVisibility(RoleFlags role, bool newRecordMode, bool hasAnalysis) {
  std::set<int> all, shown, fields;
  Add(all, kHiddenFirst);
  Add(all, kStartHidden);
  Add(fields, kAnalysisFields);
  if (Has(role, PRIV_SUPERUSER | PRIV_EDIT_SAMPLE_ANALYSIS_ANY)) Add(shown, kEditAnyShows);
  if (Has(role, PRIV_EDIT_ANALYSIS_RESULTS)) Add(shown, kResultsShows);
  if (Has(role, PRIV_ADD_ANALYSES)) {
    if (newRecordMode) Add(shown, kAddNewShows);
    else shown.insert(kAdd);
  }
  std::vector<ControlShown> out;
  for (int id : all) out.push_back({id, shown.count(id) != 0 && (hasAnalysis || fields.count(id) == 0)});
  return out;
}

const char* SampleLabelText(RoleFlags role) {
  return Has(role, PRIV_VIEW_USERS | PRIV_EDIT_USERS | PRIV_SUPERUSER) ? "ID образца:" : "ID:";
}

bool MayReadAnalyses(RoleFlags role) {
  return Has(role, PRIV_SUPERUSER | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS |
                       PRIV_EDIT_SAMPLE_ANALYSIS_ANY | PRIV_VIEW_ALL_NONPERSONAL);
}

bool DrawsResultRows(RoleFlags role, bool newRecordMode) {
  return newRecordMode || Has(role, PRIV_SUPERUSER | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_EDIT_SAMPLE_ANALYSIS_ANY |
                                        PRIV_VIEW_ALL_NONPERSONAL);
}

bool MayStoreResults(RoleFlags role, bool justAdded) {
  return Has(role, PRIV_EDIT_ANALYSIS_RESULTS | PRIV_EDIT_SAMPLE_ANALYSIS_ANY) ||
         (justAdded && Has(role, PRIV_ADD_ANALYSES));
}

bool IsRestricted(RoleFlags role, bool justAdded) {
  return !justAdded && !Has(role, PRIV_EDIT_SAMPLE_ANALYSIS_ANY | PRIV_SUPERUSER);
}

// Whoever may type results may import them.
bool MayImport(RoleFlags role, bool justAdded) { return MayStoreResults(role, justAdded); }

bool MaySaveNewAnalysis(RoleFlags role) {
  return Has(role, PRIV_SUPERUSER | PRIV_ADD_ANALYSES | PRIV_EDIT_SAMPLE_ANALYSIS_ANY | PRIV_EDIT_ANALYSIS_RESULTS);
}

bool MaySaveAnalysis(RoleFlags role) {
  return Has(role, PRIV_EDIT_ANALYSIS_RESULTS | PRIV_SUPERUSER | PRIV_EDIT_SAMPLE_ANALYSIS_ANY);
}

const char* ManySamplesMessage(RoleFlags role) {
  return Has(role, PRIV_SUPERUSER | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_EDIT_SAMPLE_ANALYSIS_ANY |
                       PRIV_VIEW_ALL_NONPERSONAL)
             ? "(28238)Внутренняя ошибка: num_recordsS>1"
             : "(28237)Внутренняя ошибка: num_recordsS>1";
}

std::string ResultLabel(const Configuration& cfg, int type, int r, bool withinCount) {
  if (withinCount) return cfg.ResultName(type, r);
  if (type < 0 || type >= kResultTypes || r < 0 || r >= kResultSlots) return {};
  return cfg.results[static_cast<size_t>(type)].names[static_cast<size_t>(r)];
}

std::string ResultValueText(double value) { return IsNoValue(value) ? std::string() : FormatG(value); }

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

int ScrolledFirstRow(ScrollAction action, int firstRow, int thumb) {
  return NextScrollPosition(firstRow, action, thumb, 0, kLastFirstRow);
}

std::string NavigatorEntry(int index, int count, uint64_t id) {
  return std::to_string(index + 1) + "/" + std::to_string(count) + ": " + std::to_string(id);
}

std::optional<uint64_t> ParseSampleId(std::string_view text) { return ParseU64(text); }

std::optional<DbDate> TypedDate(std::string_view text, std::string_view written) {
  if (text == written) return std::nullopt;
  if (text.find_first_not_of(" \t") == std::string_view::npos) return DbDate{};
  DbDate d;
  if (!ParseDateFieldText(text, d)) return std::nullopt;
  return d;
}

int SelectSampleAnalyses(MYSQL* c, uint64_t sampleId, std::vector<AnalysisRecord>& analyses, int& samples) {
  SampleFilter f;
  ClearSampleFilter(f);
  f.LOCDESCRMask = f.DESCRMask = "*";
  f.useID = 1;
  f.ID = sampleId;
  std::vector<SampleRecord> found;
  int count = 0;
  analyses.clear();
  samples = 0;
  const int rc = SelectSamples(f, c, found, count);
  if (rc != 0) return rc;
  samples = count;
  if (count > 0) {
    analyses = std::move(found.front().analyses);
    // The join gives them in no fixed order; the navigator numbers them.
    std::stable_sort(analyses.begin(), analyses.end(),
                     [](const AnalysisRecord& a, const AnalysisRecord& b) { return a.ID < b.ID; });
    SelectSamples(f, c, found, count);  // release
  }
  return 0;
}

int SampleExists(MYSQL* c, uint64_t sampleId, bool& exists) {
  exists = false;
  Result r;
  const int rc = Select(c, SqlFormat("SELECT ID FROM samples WHERE ID = %llu;", {sampleId}),
                        "Failed to select samples", 1, r);
  if (rc != 0) return rc;
  exists = r.Rows() > 0;
  return 0;
}

ReplaceOutcome ReplaceStoredAnalysis(MYSQL* c, AnalysisRecord& a) {
  const int rc = ReplaceAnalysisOn(c, a);
  if (rc == 0) return ReplaceOutcome::kReplaced;
  return rc == kRowGone ? ReplaceOutcome::kGone : ReplaceOutcome::kRefused;
}

}  // namespace kovra
