#pragma once
// What the analyses editor decides without widgets: which controls a
// privilege set shows, who may change what, the texts of the result rows and
// of the navigator, where the grid scrolls and what a typed date means.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "db/records.h"
#include "db/users.h"
#include "frame/scroll_action.h"

namespace kovra {

// Controls of the page (dialog 148).
namespace analysis_edit {
enum : int {
  kSampleGroup = 1026, kSampleLabel = 1022, kSampleId = 1003, kLoad = 1006, kSampleInfo = 1001,
  kGroup = 1157, kTypeLabel = 1021, kType = 1000, kDateLabel = 1075, kDate = 1076,
  kFromClipboard = 1012, kFromFile = 1013, kPrevious = 1081, kNavigator = 1156, kNext = 1080,
  kDescrLabel = 1173, kDescr = 1009,
  // The grid's 11 rows: labels (row 0, then rows 1 … 10 in a run), values
  // and "x" buttons, each a run of consecutive ids.
  kFirstLabel = 1020, kMoreLabels = 1029, kLastLabel = 1038,
  kFirstValue = 1039, kLastValue = 1049,
  kFirstClear = 1064, kLastClear = 1074,
  kScroll = 1148,
  kFilesLabel = 1077, kFiles = 1161, kAddFile = 1007, kDeleteFile = 1008, kExtract = 1010,
  kDelete = 1002, kAdd = 1004, kSave = 1005, kAnalyse = 1011, kHistory = 1199,
};
}  // namespace analysis_edit

constexpr int kVisibleRows = 11;
static_assert(analysis_edit::kLastLabel - analysis_edit::kMoreLabels + 2 == kVisibleRows &&
              analysis_edit::kLastValue - analysis_edit::kFirstValue + 1 == kVisibleRows &&
              analysis_edit::kLastClear - analysis_edit::kFirstClear + 1 == kVisibleRows);
constexpr int kLastFirstRow = kResultCount - kVisibleRows;  // 189
// What the "x" of a row and a text that is no number store.
constexpr double kEmptiedValue = -2e30;

// The label control of row 0 … 10.
int ResultLabelId(int row);

// Which controls show. Every control the privileges decide is listed once
// with its final state; the analysis fields (type, date, description,
// grid, scroll bar, imports, documents) stay hidden while the page holds no
// analysis.
struct ControlShown {
  int id;
  bool visible;
  bool operator==(const ControlShown&) const = default;
};
std::vector<ControlShown> AnalysisControlsVisibility(RoleFlags role, bool newRecordMode, bool hasAnalysis);
// "ID образца:" for users who may view the users' page, else "ID:".
const char* SampleLabelText(RoleFlags role);

// Who may do what (role normalised: a superuser holds every bit). justAdded:
// the shown analysis is the one this page added last.
bool MayReadAnalyses(RoleFlags role);
bool DrawsResultRows(RoleFlags role, bool newRecordMode);
bool MayStoreResults(RoleFlags role, bool justAdded);
// Type and date stay as stored.
bool IsRestricted(RoleFlags role, bool justAdded);
bool MayImport(RoleFlags role, bool justAdded);
bool MaySaveNewAnalysis(RoleFlags role);
bool MaySaveAnalysis(RoleFlags role);
// Which of the two "more than one sample" messages a user gets.
const char* ManySamplesMessage(RoleFlags role);

// The label of result r for an analysis type: its name, within the type's
// count when withinCount; empty outside types 0 … 4 and results 0 … 199.
std::string ResultLabel(const Configuration& cfg, int type, int r, bool withinCount);
// "%lg" of a value, locale-independent; empty for no value.
std::string ResultValueText(double value);

struct ResultRow {
  std::string label, value;  // cp1251
  bool operator==(const ResultRow&) const = default;
};
// The 11 rows from firstRow (rows past result 199 are empty).
std::array<ResultRow, kVisibleRows> ResultRows(const Configuration& cfg, const AnalysisRecord& a, int type,
                                               int firstRow, bool withinCount);

// The first row after a scroll request: lines by 1, pages by 10, top and
// bottom by 5, the thumb where it is; always within 0 … 189.
int ScrolledFirstRow(ScrollAction action, int firstRow, int thumb);

// "%d/%d: %d" of the 1-based position, the count and the analysis ID.
std::string NavigatorEntry(int index, int count, uint64_t id);

// A sample ID typed into the field (blanks before it; what follows the
// number is ignored); nullopt when it does not begin with one.
std::optional<uint64_t> ParseSampleId(std::string_view text);

// What the date field's final text stores: the date the page wrote while
// the text is still the one it wrote (an unknown date shown as 1.1.1900
// stays unknown), an unknown date (0-0-0) for a blank field, the date a
// changed text reads as. nullopt when it reads as no date (the save then
// says so).
std::optional<DbDate> TypedDate(std::string_view text, std::string_view written, const DbDate& writtenDate);

// What a result's final text stores: the value the row was drawn from
// while the text is still the one drawn (a 17-digit value shown with 6
// digits keeps every digit), else the changed text read in full, or
// kEmptiedValue when it reads as no number.
double TypedResult(std::string_view text, std::string_view drawn, double drawnValue);

}  // namespace kovra
