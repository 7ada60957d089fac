/*
 * Checks the decisions behind editing an analysis: which controls are shown, what each role may
 * do, what the visible result rows hold, how far a scroll moves, and how typed ids, dates and
 * numbers are read. The tests pass plain values to the functions of analysis_edit and compare what
 * comes back, mostly row by row from a table of cases. They share only the constant set of grid
 * controls and two small set helpers, so they can run in any order. A new rule usually means a new
 * row in a table, with its name or text printed on failure.
 */
#include <gtest/gtest.h>

#include <set>

#include "pages/samples/analysis_edit_logic.h"

namespace kovra {
namespace {

using namespace analysis_edit;

// Both ends are included, so Range(3, 5) gives 3, 4 and 5; a first above last gives an empty set.
std::set<int> Range(int first, int last) {
  std::set<int> out;
  for (int id = first; id <= last; ++id) out.insert(id);
  return out;
}

// Union of two sets of ids. The left one is taken by value, so the named sets below can be reused,
// and an id present in both is kept once.
std::set<int> operator+(std::set<int> a, const std::set<int>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// The result grid: labels, values and "x" buttons of the 11 rows, and the scroll bar.
const std::set<int> kGrid = std::set<int>{kFirstLabel, kScroll} + Range(kMoreLabels, kLastLabel) +
                            Range(kFirstValue, kLastValue) + Range(kFirstClear, kLastClear);

TEST(AnalysisEditVisibility, ByPrivilegeRecordModeAndAnalysis) {
  const RoleFlags super = NormaliseRoleFlags(PRIV_SUPERUSER);
  const std::set<int> imports = {kFromClipboard, kFromFile};
  const std::set<int> stepping = {kPrevious, kNavigator, kNext};
  // Serves twice: as what a superuser sees with an analysis open, and as the full list of ids that
  // every case must report, shown or hidden. A new control has to be added here or all the cases
  // fail.
  const std::set<int> everything =
      kGrid + imports + stepping +
      std::set<int>{kType, kTypeLabel, kDate, kDateLabel, kDescr, kDescrLabel, kFiles, kFilesLabel, kAddFile,
                    kDeleteFile, kExtract, kDelete, kAdd, kSave, kLoad, kAnalyse};
  // With no analysis the label of the description stays while its field goes, along with the grid,
  // imports, type, date and file controls.
  const std::set<int> superWithout = stepping + std::set<int>{kDescrLabel, kDelete, kAdd, kSave, kLoad, kAnalyse};
  const std::set<int> resultsWithout = stepping + std::set<int>{kSave, kLoad};
  // The right to add analyses shows a lone Add button on an existing record; a new record opens
  // the fields, but not stepping, Delete, Load, Extract or Analyse.
  const std::set<int> addNew = kGrid + imports +
                               std::set<int>{kType, kTypeLabel, kDate, kDateLabel, kFiles, kFilesLabel, kAddFile,
                                             kDeleteFile, kAdd, kSave, kDescrLabel, kDescr};
  struct Case {
    const char* name;
    RoleFlags role;
    bool newRecord, hasAnalysis;
    std::set<int> visible;
  } cases[] = {
      {"superuser", super, false, true, everything},
      {"superuser, no analysis", super, false, false, superWithout},
      {"edit any", PRIV_EDIT_SAMPLE_ANALYSIS_ANY, false, true, everything},
      {"results", PRIV_EDIT_ANALYSIS_RESULTS, false, true, kGrid + imports + resultsWithout},
      {"results, no analysis", PRIV_EDIT_ANALYSIS_RESULTS, false, false, resultsWithout},
      {"results, new record", PRIV_EDIT_ANALYSIS_RESULTS, true, true, kGrid + imports + resultsWithout},
      {"add analyses", PRIV_ADD_ANALYSES, false, true, std::set<int>{kAdd}},
      {"add analyses, no analysis", PRIV_ADD_ANALYSES, false, false, std::set<int>{kAdd}},
      {"add analyses, new record", PRIV_ADD_ANALYSES, true, true, addNew},
      {"samples, location, results, view (petrov)", 142, false, true, kGrid + imports + resultsWithout},
      {"view all", PRIV_VIEW_ALL_NONPERSONAL, false, true, {}},
      {"none", 0, true, true, {}},
  };
  for (const Case& c : cases) {
    std::set<int> visible, listed;
    for (const ControlShown& s : AnalysisControlsVisibility(c.role, c.newRecord, c.hasAnalysis)) {
      // The set refuses a second insert of the same id, which catches a control reported twice,
      // perhaps with contradicting states.
      EXPECT_TRUE(listed.insert(s.id).second) << c.name << ": " << s.id << " listed twice";
      if (s.visible) visible.insert(s.id);
    }
    EXPECT_EQ(visible, c.visible) << c.name;
    // Hidden controls must be reported too, with visible false, so a control missing from the list
    // is an error and not another way of hiding it.
    EXPECT_EQ(listed, everything) << c.name;
  }
}

// The label holds no personal data: it follows the users' page's rule, not
// the personal-data one.
TEST(AnalysisEditVisibility, SampleLabel) {
  for (RoleFlags r : {PRIV_ADD_ANALYSES, PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL, PRIV_EDIT_PATIENT_ANY,
                      PRIV_EDIT_SAMPLE_ANALYSIS_ANY})
    EXPECT_STREQ(SampleLabelText(r), "ID:") << r;
  // Either of the two user rights is enough for the longer label.
  for (RoleFlags r : {PRIV_VIEW_USERS, PRIV_EDIT_USERS, PRIV_EDIT_USERS | PRIV_VIEW_USERS, NormaliseRoleFlags(PRIV_SUPERUSER)})
    EXPECT_STREQ(SampleLabelText(r), "ID образца:") << r;
}

// Having just added the analysis lifts the restriction for the results role, and for the add role
// it also opens storing and importing. The two save rights depend on the role alone.
TEST(AnalysisEditRights, WhoMayDoWhat) {
  const RoleFlags super = NormaliseRoleFlags(PRIV_SUPERUSER);
  struct Case {
    const char* name;
    RoleFlags role;
    bool justAdded;
    bool read, store, restricted, import, saveNew, save;
  } cases[] = {
      {"superuser", super, false, true, true, false, true, true, true},
      {"edit any", PRIV_EDIT_SAMPLE_ANALYSIS_ANY, false, true, true, false, true, true, true},
      {"results", PRIV_EDIT_ANALYSIS_RESULTS, false, true, true, true, true, true, true},
      {"results, just added", PRIV_EDIT_ANALYSIS_RESULTS, true, true, true, false, true, true, true},
      {"add analyses", PRIV_ADD_ANALYSES, false, false, false, true, false, true, false},
      {"add analyses, just added", PRIV_ADD_ANALYSES, true, false, true, false, true, true, false},
      {"location", PRIV_EDIT_SAMPLE_LOCATION, false, true, false, true, false, false, false},
      {"view all", PRIV_VIEW_ALL_NONPERSONAL, false, true, false, true, false, false, false},
      {"add samples", PRIV_ADD_SAMPLES, true, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayReadAnalyses(c.role), c.read) << c.name;
    EXPECT_EQ(MayStoreResults(c.role, c.justAdded), c.store) << c.name;
    // Unrestricted does not mean permitted: the "add samples" row is not restricted, yet every
    // right in it is false.
    EXPECT_EQ(IsRestricted(c.role, c.justAdded), c.restricted) << c.name;
    EXPECT_EQ(MayImport(c.role, c.justAdded), c.import) << c.name;
    EXPECT_EQ(MaySaveNewAnalysis(c.role), c.saveNew) << c.name;
    EXPECT_EQ(MaySaveAnalysis(c.role), c.save) << c.name;
  }
  EXPECT_TRUE(DrawsResultRows(PRIV_ADD_ANALYSES, true));
  EXPECT_FALSE(DrawsResultRows(PRIV_ADD_ANALYSES, false));
  EXPECT_TRUE(DrawsResultRows(PRIV_VIEW_ALL_NONPERSONAL, false));
  // Reading analyses and drawing their rows are separate rights: the location role may read, as
  // the table above says, but gets no rows.
  EXPECT_FALSE(DrawsResultRows(PRIV_EDIT_SAMPLE_LOCATION, false));
  // The two texts differ only in their number, which tells from a user's report which kind of role
  // met the error.
  EXPECT_STREQ(ManySamplesMessage(PRIV_EDIT_ANALYSIS_RESULTS), "(28238)Внутренняя ошибка: num_recordsS>1");
  EXPECT_STREQ(ManySamplesMessage(PRIV_EDIT_SAMPLE_LOCATION), "(28237)Внутренняя ошибка: num_recordsS>1");
}

TEST(AnalysisEditRows, LabelsAndValues) {
  Configuration cfg;
  // Every slot of every type gets a name, so an empty label below can only come from the count or
  // type check, not from a missing name.
  for (auto& set : cfg.results)
    for (size_t k = 0; k < kResultSlots; ++k) set.names[k] = "P" + std::to_string(k + 1);
  cfg.results[0].count = 3;
  cfg.results[0].names[0] = "GAPDH";
  cfg.results[0].names[1] = "ABL1";
  cfg.results[0].names[2] = "WT1";

  AnalysisRecord a;
  // Values show six significant digits, so 1234567 becomes 1.23457e+06. NO_VALUE and the samples
  // of magnitude 1e30 or more, -1e30 itself included, give an empty text, while a real zero must
  // still show as "0".
  const double values[] = {0.123456789, NO_VALUE, -2e30, 1e35, -1e30, 1234567, 100000, 1e-5, -0.5, 0, 1e300};
  const char* texts[] = {"0.123457", "", "", "", "", "1.23457e+06", "100000", "1e-05", "-0.5", "0", ""};
  for (size_t i = 0; i < std::size(values); ++i) a.RES[i] = values[i];

  auto rows = ResultRows(cfg, a, 0, 0, true);
  for (int i = 0; i < kVisibleRows; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)].value, texts[i]) << i;
  EXPECT_EQ(rows[0].label, "GAPDH");
  EXPECT_EQ(rows[2].label, "WT1");
  EXPECT_EQ(rows[3].label, "");                           // beyond the type's count
  EXPECT_EQ(ResultRows(cfg, a, 0, 0, false)[3].label, "P4");  // imports take the names as they are
  EXPECT_EQ(ResultRows(cfg, a, 4, 0, true)[0].label, "");    // no names of type 4
  EXPECT_EQ(ResultRows(cfg, a, 4, 0, false)[0].label, "P1");
  // Types outside 0 to 4 have no names to look up, so the label is empty even when the count is
  // ignored. The value still shows, since it comes from the record and not from the type.
  for (int type : {-1, 5, 1000}) {
    EXPECT_EQ(ResultRows(cfg, a, type, 0, false)[0].label, "") << type;
    EXPECT_EQ(ResultRows(cfg, a, type, 0, false)[0].value, "0.123457") << type;
  }

  a.RES[199] = 7.25;
  // The last allowed first row is 189: its eleven rows cover slots 189 to 199, named P190 to P200,
  // so the final slot lands in row 10.
  rows = ResultRows(cfg, a, 1, kLastFirstRow, false);
  EXPECT_EQ(rows[0].label, "P190");
  EXPECT_EQ(rows[10].label, "P200");
  EXPECT_EQ(rows[10].value, "7.25");
  // From 195, rows 0 to 4 take slots 195 to 199; row 5 would be slot 200, past the end of the
  // results, and must come back empty.
  rows = ResultRows(cfg, a, 1, 195, false);  // never shown, but rows past 199 stay empty
  EXPECT_EQ(rows[4].label, "P200");
  EXPECT_EQ(rows[5], ResultRow{});
}

// The first row's label has an id of its own, and the others run on from 1029, so row 10 is 1029 +
// 9 = 1038. Code that computes 1020 + row would hit other ids.
TEST(AnalysisEditRows, LabelIdsOfTheRows) {
  EXPECT_EQ(ResultLabelId(0), 1020);
  EXPECT_EQ(ResultLabelId(1), 1029);
  EXPECT_EQ(ResultLabelId(10), 1038);
}

// Lines move by 1 and pages by 10, while Top and Bottom move by 5 and do not jump to the ends: 50
// goes to 45 or 55. A thumb position replaces the old row. Results are held within 0 to 189, so
// 185 plus a page gives 189.
TEST(AnalysisEditScroll, Rules) {
  struct Case {
    ScrollAction action;
    int from, thumb, to;
  } cases[] = {
      {ScrollAction::LineDown, 0, 0, 1},    {ScrollAction::LineUp, 0, 0, 0},      {ScrollAction::LineUp, 50, 0, 49},
      {ScrollAction::PageDown, 0, 0, 10},   {ScrollAction::PageDown, 185, 0, 189}, {ScrollAction::PageUp, 5, 0, 0},
      {ScrollAction::Top, 50, 0, 45},       {ScrollAction::Bottom, 50, 0, 55},    {ScrollAction::Bottom, 188, 0, 189},
      {ScrollAction::Top, 3, 0, 0},         {ScrollAction::Thumb, 0, 120, 120},   {ScrollAction::Thumb, 0, 500, 189},
      {ScrollAction::Thumb, 10, -3, 0},     {ScrollAction::LineDown, 189, 0, 189},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScrolledFirstRow(c.action, c.from, c.thumb), c.to) << static_cast<int>(c.action) << " from " << c.from;
}

TEST(AnalysisEditTexts, NavigatorAndSampleId) {
  // The position is counted from 0 but shown from 1.
  EXPECT_EQ(NavigatorEntry(0, 3, 27), "1/3: 27");
  EXPECT_EQ(NavigatorEntry(2, 3, 18446744073709551615ull), "3/3: 18446744073709551615");
  struct Case {
    const char* text;
    std::optional<uint64_t> id;
  } cases[] = {{"12", 12},           {" 12", 12},        {"12abc", 12}, {"", std::nullopt},
               {"abc", std::nullopt}, {"-5", std::nullopt}, {"4294967296", 4294967296ull},
               {"18446744073709551615", 18446744073709551615ull}, {"18446744073709551616", std::nullopt}};
  // Leading blanks and trailing letters are tolerated, but a minus sign is refused instead of
  // wrapping round to a huge unsigned id. The largest 64-bit id is read, and one more gives no id,
  // not a clamped one.
  for (const Case& c : cases) EXPECT_EQ(ParseSampleId(c.text), c.id) << c.text;
}

TEST(AnalysisEditDate, TypedDate) {
  const DbDate unknown{}, stored{2012, 3, 5};
  struct Case {
    const char* text;
    const char* written;
    DbDate writtenDate;
    std::optional<DbDate> date;
  } cases[] = {
      {"1.1.1900", "1.1.1900", unknown, unknown},   // an unknown date shown and not touched
      {"5.3.2012", "5.3.2012", stored, stored},     // typed again: the date written, whatever came before
      {"5.3.2012", "1.1.1900", unknown, DbDate{2012, 3, 5}},
      {"5 3 2012", "", unknown, DbDate{2012, 3, 5}},
      {"5.3.201", "5.3.2012", stored, DbDate{201, 3, 5}},  // a changed text is read whole
      {"", "5.3.2012", stored, DbDate{}},            // emptied: unknown
      {"  ", "5.3.2012", stored, DbDate{}},
      {"5.3.", "5.3.2012", stored, std::nullopt},    // no date: the save says so
      {"abc", "5.3.2012", stored, std::nullopt},
      {"5/3/2012", "1.1.1900", unknown, std::nullopt},
  };
  // A text equal to the one written returns the stored date without being parsed, which keeps
  // "1.1.1900" an unknown date instead of a real day in 1900. An empty optional means the text is
  // no date; an empty DbDate inside it means the date is unknown.
  for (const Case& c : cases) EXPECT_EQ(TypedDate(c.text, c.written, c.writtenDate), c.date) << c.text;
}

// A result row shown with 6 digits keeps every digit of its value until its
// text really changes; a changed text is read whole.
TEST(AnalysisEditResults, TypedResult) {
  const double full = 1234.5678, seventeen = 1.3463968515384828;
  struct Case {
    const char* text;
    const char* drawn;
    double drawnValue;
    double value;
  } cases[] = {
      {"1234.57", "1234.57", full, full},                // typed "1" then BackSpace
      {"1234.57", "1234.5", full, 1234.57},              // a changed text
      {"1.34640", "1.3464", seventeen, 1.3464},
      {"1.3464", "1.3464", seventeen, seventeen},
      {"7,5", "", NO_VALUE, 7.5},
      {"", "1234.57", full, kEmptiedValue},              // emptied
      {"abc", "1234.57", full, kEmptiedValue},
      {"", "", NO_VALUE, NO_VALUE},                      // an empty row left empty
  };
  // The comparison is of texts, not numbers: "1.34640" differs from "1.3464", so it is read anew
  // as 1.3464 and the hidden digits go. Doubles are compared exactly, since a tolerance would hide
  // that loss. A comma also works as the decimal sign, and unreadable text counts as emptied.
  for (const Case& c : cases) EXPECT_EQ(TypedResult(c.text, c.drawn, c.drawnValue), c.value) << c.text;
}

}  // namespace
}  // namespace kovra
