/*
 * Checks the rules behind the patients page and the patient editor as plain functions, without
 * opening a window. Typed texts become a filter or a date, a record becomes the cells of a list
 * row, and role flags decide which controls are shown and which parts of a record may be stored.
 * Most tests are tables of cases run through one loop, with the case named in the failure text.
 * Only the row tests depend on the global configuration, which their fixture replaces and puts
 * back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <numeric>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "pages/patients/patients_logic.h"

namespace kovra {
namespace {

// Every control of the page's table except the ones named.
std::vector<int> AllBut(const std::vector<int>& all, std::initializer_list<int> left) {
  std::vector<int> out;
  for (int id : all)
    if (std::find(left.begin(), left.end(), id) == left.end()) out.push_back(id);
  // Sorted because the functions under test return control ids in ascending order and vectors
  // compare element by element.
  std::sort(out.begin(), out.end());
  return out;
}

// Takes the list by value, so the caller's own order is left as it was.
std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Every field of the page shows to a superuser.
const PatientFieldsShown kAllShown = PatientFieldsShownTo(PRIV_SUPERUSER, PatientFieldsPage::kPatients);

TEST(PatientsFilter, FieldTextsBecomeCriteria) {
  // Names get a star at the end unless they have one ("Ив" becomes "Ив*"), while comment and
  // description are searched with a star on both sides. A radio index is one more than the stored
  // code: index 2 gives code 1, and 0 or -1 sets no criterion. Dates are typed day first, so
  // 5.3.2012 is {2012, 3, 5}. Each bound of the day count is read by itself: "abc" is dropped and
  // the maximum 30 still counts, but half a date interval gives nothing.
  struct Case {
    const char* name;
    std::function<void(PatientFilterTexts&)> type;  // what is in the fields
    std::function<void(PatientFilter&)> expect;  // applied to a fresh filter
  } cases[] = {
      {"nothing", [](PatientFilterTexts&) {}, [](PatientFilter&) {}},
      {"last name prefix", [](PatientFilterTexts& t) { t.lname = Cp("Ив"); },
       [](PatientFilter& f) { f.useNames = 1, f.LNAMEMask = Cp("Ив*"); }},
      {"star kept", [](PatientFilterTexts& t) { t.lname = "A*"; }, [](PatientFilter& f) { f.useNames = 1, f.LNAMEMask = "A*"; }},
      {"trimmed middle name", [](PatientFilterTexts& t) { t.mname = "  Petr \t"; }, [](PatientFilter& f) { f.useNames = 1, f.MNAMEMask = "Petr*"; }},
      {"blanks only", [](PatientFilterTexts& t) { t.lname = "   ", t.comment = " "; }, [](PatientFilter&) {}},
      {"second diagnosis", [](PatientFilterTexts& t) { t.diagIndex = 2; }, [](PatientFilter& f) { f.useDIAG = 1, f.DIAG = 1; }},
      {"female", [](PatientFilterTexts& t) { t.sexIndex = 2; }, [](PatientFilter& f) { f.useSEX = 1, f.SEX = 1; }},
      {"no radio checked", [](PatientFilterTexts& t) { t.diagIndex = -1, t.sexIndex = -1; }, [](PatientFilter&) {}},
      {"days: bad minimum, good maximum", [](PatientFilterTexts& t) { t.daysMin = "abc", t.daysMax = " 30 "; },
       [](PatientFilter& f) { f.useStatusDays = 1, f.StatusDaysMax = 30; }},
      {"days: minimum", [](PatientFilterTexts& t) { t.daysMin = "7"; }, [](PatientFilter& f) { f.useStatusDays = 1, f.StatusDaysMin = 7; }},
      {"days: negative and fraction", [](PatientFilterTexts& t) { t.daysMin = "-5", t.daysMax = "1.5"; }, [](PatientFilter&) {}},
      {"birth interval", [](PatientFilterTexts& t) { t.birthInterval = "1.1.1950-31.12.1960"; },
       [](PatientFilter& f) { f.useBDATE = 1, f.BDATEFrom = {1950, 1, 1}, f.BDATETo = {1960, 12, 31}; }},
      {"picker's interval form", [](PatientFilterTexts& t) { t.diagInterval = "[5.3.2012 - 6.3.2012]"; },
       [](PatientFilter& f) { f.useDIAG_DATE = 1, f.DIAG_DATEFrom = {2012, 3, 5}, f.DIAG_DATETo = {2012, 3, 6}; }},
      {"half an interval", [](PatientFilterTexts& t) { t.birthInterval = "1.1.1950"; }, [](PatientFilter&) {}},
      {"nonsense interval", [](PatientFilterTexts& t) { t.diagInterval = "вчера"; }, [](PatientFilter&) {}},
      {"card number anywhere in the comment", [](PatientFilterTexts& t) { t.comment = " 1024 "; },
       [](PatientFilter& f) { f.useCOMMENT = 1, f.COMMENTMask = "*1024*"; }},
      {"description with wildcards", [](PatientFilterTexts& t) { t.diagDescr = "*M?"; },
       [](PatientFilter& f) { f.useDIAG_DESCR = 1, f.DIAG_DESCRMask = "*M?*"; }},
      {"quotes and REGEXP characters go as typed", [](PatientFilterTexts& t) { t.lname = "O'(", t.comment = "a\\b"; },
       [](PatientFilter& f) { f.useNames = 1, f.LNAMEMask = "O'(*", f.useCOMMENT = 1, f.COMMENTMask = "*a\\b*"; }},
  };
  // Expected and actual filter both start from their defaults, and a case changes only what it
  // names. Comparing the fields one by one thus also catches a criterion that was switched on by
  // mistake.
  for (Case& c : cases) {
    PatientFilter expected;
    InitPatientFilter(expected);
    c.expect(expected);
    PatientFilterTexts texts;
    c.type(texts);
    PatientFilter got = BuildPatientFilter(texts, kAllShown);
    EXPECT_EQ(got.useNames, expected.useNames) << c.name;
    EXPECT_EQ(got.LNAMEMask, expected.LNAMEMask) << c.name;
    EXPECT_EQ(got.FNAMEMask, expected.FNAMEMask) << c.name;
    EXPECT_EQ(got.MNAMEMask, expected.MNAMEMask) << c.name;
    EXPECT_EQ(got.useDIAG, expected.useDIAG) << c.name;
    EXPECT_EQ(got.DIAG, expected.DIAG) << c.name;
    EXPECT_EQ(got.useSEX, expected.useSEX) << c.name;
    EXPECT_EQ(got.SEX, expected.SEX) << c.name;
    EXPECT_EQ(got.useStatusDays, expected.useStatusDays) << c.name;
    EXPECT_EQ(got.StatusDaysMin, expected.StatusDaysMin) << c.name;
    EXPECT_EQ(got.StatusDaysMax, expected.StatusDaysMax) << c.name;
    EXPECT_EQ(got.useBDATE, expected.useBDATE) << c.name;
    EXPECT_EQ(got.BDATEFrom, expected.BDATEFrom) << c.name;
    EXPECT_EQ(got.BDATETo, expected.BDATETo) << c.name;
    EXPECT_EQ(got.useDIAG_DATE, expected.useDIAG_DATE) << c.name;
    EXPECT_EQ(got.DIAG_DATEFrom, expected.DIAG_DATEFrom) << c.name;
    EXPECT_EQ(got.DIAG_DATETo, expected.DIAG_DATETo) << c.name;
    EXPECT_EQ(got.useDIAG_DESCR, expected.useDIAG_DESCR) << c.name;
    EXPECT_EQ(got.DIAG_DESCRMask, expected.DIAG_DESCRMask) << c.name;
    EXPECT_EQ(got.useCOMMENT, expected.useCOMMENT) << c.name;
    EXPECT_EQ(got.COMMENTMask, expected.COMMENTMask) << c.name;
    // No text in the table leads to these two criteria, so they must stay off in each case.
    EXPECT_FALSE(got.useID || got.useCUR_STATUS) << c.name;
  }
  // The texts are passed by reference and come back trimmed, so the caller can show the user what
  // was really searched for.
  PatientFilterTexts t;
  t.lname = " Ив ", t.fname = "\tА", t.comment = " x ";
  BuildPatientFilter(t, kAllShown);
  EXPECT_EQ(t.lname, "Ив");  // trimmed in place
  EXPECT_EQ(t.fname, "А");
  EXPECT_EQ(t.comment, "x");
}

// The count must fit 32 bits: 4294967295 is the largest accepted, and one more is refused rather
// than wrapped to 0. Blanks around the number are ignored, but signs, exponents, hexadecimal and
// blanks inside are refused.
TEST(PatientsFilter, DayCounts) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t days;
  } cases[] = {{"0", true, 0},        {"365000", true, 365000}, {" 12 ", true, 12},
               {"4294967295", true, 4294967295u}, {"4294967296", false, 0}, {"", false, 0},
               {"12abc", false, 0},   {"+3", false, 0},         {"-1", false, 0},
               {"1e3", false, 0},     {"0x10", false, 0},       {"1 2", false, 0}};
  for (const Case& c : cases) {
    uint32_t days = 0;
    EXPECT_EQ(ReadDayCount(c.text, days), c.ok) << c.text;
    // After a refusal the test makes no claim about what is left in days.
    if (c.ok) {
      EXPECT_EQ(days, c.days) << c.text;
    }
  }
}

// Replaces the global configuration with short lists that have known names. TearDown restores the
// saved one, so later tests do not see these.
class PatientRows : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = AppConfig();
    Configuration cfg = saved_;
    // The full and the short list get the same count, so a code is valid in both or in neither.
    // With two diagnoses and three statuses, the codes 1 and 2 used below are the last valid ones.
    cfg.lists[Diagnosis].count = cfg.lists[DiagnosisShort].count = 2;
    cfg.lists[DiagnosisShort].names[1] = Cp("ОЛЛ");
    cfg.lists[PatientStatus].count = cfg.lists[PatientStatusShort].count = 3;
    cfg.lists[PatientStatusShort].names[2] = Cp("Рецидив");
    SetAppConfig(cfg);
  }
  void TearDown() override { SetAppConfig(saved_); }
  Configuration saved_;
};

TEST_F(PatientRows, TextsByPrivilege) {
  PatientRecord p;
  // Too large for 32 bits, so a narrowing on the way to the text would show.
  p.ID = 1234567890123;
  // The empty middle name still leaves its separating blank, hence the blank at the end of the
  // expected name.
  p.LNAME = Cp("Иванов"), p.FNAME = Cp("Пётр"), p.MNAME = "";
  p.BDATE = {1958, 4, 12};
  p.SEX = 1, p.DIAG = 1, p.DIAG_DATE = {2011, 3, 14};
  // The \x01 mark divides the comment from the card number; column 1 shows just the part after it.
  p.COMMENT = Cp("из центра\x01К-1024");
  p.ST_DATE = {2012, 9, 1}, p.CUR_STATUS = 2;
  using V = PatientRowView;
  // In column order, since the loop below uses the column as the index; a new column needs a text
  // here too.
  const std::string full[] = {Cp("Иванов Пётр "), Cp("К-1024"), "12.04.1958", Cp("Ж"), Cp("ОЛЛ"),
                              "14.03.2011", Cp("Рецидив"), "01.09.2012", "1234567890123"};
  struct Case {
    V view;
    // Column numbers: 0 is the name, 2 the birth date, 3 the sex, 4 the diagnosis and 5 its date.
    // Card number, status, status date and ID stay visible in the three views.
    std::vector<int> hidden;
  } cases[] = {{V::Full, {}}, {V::NonPersonal, {0, 2}}, {V::Restricted, {0, 2, 3, 4, 5}}};
  for (const Case& c : cases) {
    for (int col = 0; col < kPatientColumnCount; ++col) {
      const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), col) != c.hidden.end();
      EXPECT_EQ(PatientCellText(p, c.view, col), hidden ? "---" : full[col]) << int(c.view) << " " << col;
    }
  }
  PatientRecord bare;
  // A code with no entry in its list gives an empty cell instead of reading past the list.
  bare.SEX = 0, bare.DIAG = 7, bare.CUR_STATUS = 9;  // codes beyond the lists
  EXPECT_EQ(PatientCellText(bare, V::Full, 1), "");
  EXPECT_EQ(PatientCellText(bare, V::Full, 3), Cp("М"));
  EXPECT_EQ(PatientCellText(bare, V::Full, 4), "");
  EXPECT_EQ(PatientCellText(bare, V::Full, 6), "");
  // An unset date is printed as zeros, not left empty.
  EXPECT_EQ(PatientCellText(bare, V::Full, 2), "00.00.0000");
  // Columns run from 0 to 8, so 9 is the first one beyond the end.
  EXPECT_EQ(PatientCellText(bare, V::Full, 9), "");

  EXPECT_EQ(RowViewFor(PRIV_EDIT_PATIENT_ANY), V::Full);
  EXPECT_EQ(RowViewFor(NormaliseRoleFlags(PRIV_SUPERUSER)), V::Full);
  // The right to see non-personal data decides the view here; the status right adds nothing to it.
  // Without it, status and add rights together still give the restricted view.
  EXPECT_EQ(RowViewFor(PRIV_VIEW_ALL_NONPERSONAL | PRIV_EDIT_PATIENT_STATUS), V::NonPersonal);
  EXPECT_EQ(RowViewFor(PRIV_EDIT_PATIENT_STATUS | PRIV_ADD_PATIENTS), V::Restricted);
}

// Each column ends where its share of the width so far ends: the widths
// fill the list to the last pixel at any width.
TEST(PatientRowsLayout, ColumnsFillTheList) {
  std::vector<int> shares;
  for (const ListColumn& c : PatientListColumns()) shares.push_back(c.share);
  ASSERT_EQ(shares.size(), static_cast<size_t>(kPatientColumnCount));
  // The sum is the divisor in the width checks below; a changed share means changing 209 in this
  // test as well.
  EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), 0), 209);
  // At a multiple of the sum nothing is rounded, so each column is exactly four times its share.
  const auto exact = ColumnWidths(shares, 209 * 4);
  for (size_t c = 0; c < exact.size(); ++c) EXPECT_EQ(exact[c], shares[c] * 4);
  for (int w : {0, 100, 731, 1999}) {
    const auto widths = ColumnWidths(shares, w);
    EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), w);
    // Rounding the column ends instead of the widths may shift a column by one pixel, but the
    // error does not add up along the row.
    for (size_t c = 0; c < widths.size(); ++c) EXPECT_LE(std::abs(widths[c] - w * shares[c] / 209), 1) << w << " " << c;
  }
  // A negative width counts as an empty list.
  EXPECT_EQ(ColumnWidths(shares, -5)[0], 0);
  // With no shares at all there is nothing to divide by, and the columns get no width.
  EXPECT_EQ(ColumnWidths({0, 0}, 100), (std::vector<int>{0, 0}));
}

// The names' column gets the room its texts need before the others share
// the rest, never more than two thirds; the widths still fill the list.
TEST(PatientRowsLayout, TheNamesGetTheRoomTheyNeedFirst) {
  struct Case {
    // In the fourth case the first column wants 390 of 400 but is held to 400 * 2 / 3 = 266. The
    // remaining 134 are shared 1:2: the second column ends at 134 / 3 = 44 and the third takes
    // what is left, 90.
    int width, needs;
    std::vector<int> widths;
  } cases[] = {
      {400, 0, {100, 100, 200}},     // shares alone
      {400, 90, {100, 100, 200}},    // the share is room enough
      {400, 250, {250, 50, 100}},    // the rest shared 1:2
      {400, 390, {266, 44, 90}},     // two thirds at most
      {0, 250, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The third argument is the room the first column needs; the calls in the test above leave it
    // out.
    const std::vector<int> widths = ColumnWidths({1, 1, 2}, c.width, c.needs);
    EXPECT_EQ(widths, c.widths) << c.width << " " << c.needs;
    EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), c.width);
  }
}

// Only the first mark divides; a later one belongs to the card number. Text without a mark is all
// comment.
TEST(PatientComment, SplitAtTheFirstMarkAndJoined) {
  // Some literals are split after \x01 because a hex escape takes in as many hex digits as follow:
  // "\x0112345" would be read as one character.
  struct Case {
    std::string stored, comment, card;
  } cases[] = {
      {"abc\x01" "12345", "abc", "12345"},
      {"abc", "abc", ""},
      {"", "", ""},
      {"\x01", "", ""},
      {"\x01K-1", "", "K-1"},
      {"a\r\nb\x01" "1\x01" "2", "a\r\nb", "1\x01" "2"},
  };
  for (const Case& c : cases) {
    const CommentParts parts = SplitComment(c.stored);
    EXPECT_EQ(parts.comment, c.comment) << c.stored;
    EXPECT_EQ(parts.card, c.card) << c.stored;
  }
  // The mark is written even when there is no card number, so a stored "abc" comes back from split
  // and join as "abc\x01".
  EXPECT_EQ(JoinComment("abc", ""), "abc\x01");  // a cleared card number
  EXPECT_EQ(JoinComment("", "12"), "\x01" "12");
  // Quotes and backslashes pass through both functions as they are; escaping is not their task.
  const std::string odd = "q'\"\\\x01x";
  EXPECT_EQ(JoinComment(SplitComment(odd).comment, SplitComment(odd).card), odd);
}

TEST(PatientsVisibility, PageControlsByPrivilege) {
  using namespace patients_ids;
  const std::vector<int>& all = PatientsPageControls();
  // What a role with non-personal rights can see and search by: no names, no birth date, and no
  // buttons to add, edit or delete.
  const std::vector<int> nonPersonal =
      Sorted({kList, kDescr, kDiagNone, kDiagDate, kDiag0, kDiag1, kSexNone, kMale, kFemale, kComment, kDaysMin,
              kDescrLabel, kFilterGroup, kDiagDateLabel, kCommentLabel, kDaysLabel, kDaysMax, kDaysToLabel, kDiagGroup,
              kSexGroup, kMark4, kMark5});
  struct Case {
    const char* name;
    RoleFlags role;
    // The exact set in ascending order, so a control too many fails just as a missing one does.
    std::vector<int> shown;
  } cases[] = {
      {"add only", PRIV_ADD_PATIENTS, {kAdd}},
      {"status", PRIV_EDIT_PATIENT_STATUS, Sorted({kList, kEdit})},
      {"non-personal", PRIV_VIEW_ALL_NONPERSONAL, nonPersonal},
      {"any", PRIV_EDIT_PATIENT_ANY, Sorted(all)},
      {"superuser", NormaliseRoleFlags(PRIV_SUPERUSER), Sorted(all)},
      {"superuser bit alone", PRIV_SUPERUSER, Sorted(all)},
      {"non-personal, status and add",
       PRIV_VIEW_ALL_NONPERSONAL | PRIV_EDIT_PATIENT_STATUS | PRIV_ADD_PATIENTS,
       AllBut(all, {kDelete, kLNameLabel, kLName, kFNameLabel, kFName, kMNameLabel, kMName, kBirthLabel, kBirth, kMark1,
                    kMark2, kMark3})},
      {"samples only", PRIV_ADD_SAMPLES | PRIV_VIEW_USERS, {}},
  };
  // Rights add up: with status and add rights, the non-personal role gains the edit and add
  // buttons but still lacks delete, names and birth date.
  for (const Case& c : cases) EXPECT_EQ(PatientsPageShown(c.role), c.shown) << c.name;
  // A new control changes this count, a reminder to decide which roles may see it.
  EXPECT_EQ(all.size(), 36u);
}

TEST(PatientsVisibility, EditPathsAndDoubleClick) {
  using P = PatientEditPath;
  struct Case {
    RoleFlags role;
    // How much of a record the role may write back: the whole of it, the status alone, or nothing.
    P path;
    // Not the same as having an edit path: the non-personal role has none and still gets the
    // double click. The bare superuser bit has a full path but no double click until
    // NormaliseRoleFlags has been applied.
    bool doubleClick;
  } cases[] = {
      {PRIV_EDIT_PATIENT_ANY, P::FullRewrite, true},
      {PRIV_SUPERUSER, P::FullRewrite, false},
      {NormaliseRoleFlags(PRIV_SUPERUSER), P::FullRewrite, true},
      {PRIV_EDIT_PATIENT_STATUS, P::StatusOnly, true},
      // Their grants refuse a rewrite: the status alone is stored.
      {PRIV_EDIT_PATIENT_STATUS | PRIV_VIEW_ALL_NONPERSONAL, P::StatusOnly, true},
      {PRIV_VIEW_ALL_NONPERSONAL, P::None, true},
      {PRIV_ADD_PATIENTS, P::None, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditPathFor(c.role), c.path) << c.role;
    EXPECT_EQ(EditsOnDoubleClick(c.role), c.doubleClick) << c.role;
  }
}

TEST(PatientEditor, ControlsShownByPrivilegeAndMode) {
  using namespace patient_edit_ids;
  // The card number belongs to the smallest set, so a role that edits the status sees it too.
  const std::vector<int> statusOnly = {kOk, kCancel, kStatusDate, kStatus0, kStatus1, kStatusDateLabel, kStatus2,
                                       kStatus3, kStatus4, kStatus5, kStatus6, kCard, kCardLabel, kStatusGroup};
  // Starts from the status set, which is why adding the status right to the non-personal one
  // changes nothing in the "both" case.
  std::vector<int> nonPersonal = statusOnly;
  // Without the documents group: a patient's documents carry personal data.
  for (int id : {kSexGroup, kMale, kFemale, kDiagGroup, kDiag0, kDiag1, kDiag2, kDiag3, kDiagDateLabel, kDiagDate,
                 kDescrLabel, kDescr, kCommentLabel, kComment})
    nonPersonal.push_back(id);
  const std::vector<int> all = Sorted(PatientEditControls());
  struct Case {
    const char* name;
    RoleFlags role;
    // The mode matters for the add right: for a new patient it shows the whole editor, for an
    // existing one just the card number and its label.
    bool newMode;
    std::vector<int> shown;
  } cases[] = {
      {"status", PRIV_EDIT_PATIENT_STATUS, false, Sorted(statusOnly)},
      {"non-personal", PRIV_VIEW_ALL_NONPERSONAL, false, Sorted(nonPersonal)},
      {"both", PRIV_VIEW_ALL_NONPERSONAL | PRIV_EDIT_PATIENT_STATUS, false, Sorted(nonPersonal)},
      {"any", PRIV_EDIT_PATIENT_ANY, false, all},
      {"superuser", PRIV_SUPERUSER, false, all},
      {"new patient", PRIV_ADD_PATIENTS, true, all},
      {"add, editing", PRIV_ADD_PATIENTS, false, Sorted({kCard, kCardLabel})},
  };
  for (const Case& c : cases) EXPECT_EQ(PatientEditShown(c.role, c.newMode), c.shown) << c.name;
  EXPECT_EQ(all.size(), 41u);
}

// The number of buttons follows the configured list within fixed bounds: 2 to 4 for diagnoses, 2
// to 7 for statuses. A list of 200 entries thus shows 4 and 7, and an empty one still shows 2.
TEST(PatientEditor, RadioButtonsAndStoredCodes) {
  struct Count {
    int count, diagnosis, status;
  } counts[] = {{0, 2, 2}, {1, 2, 2}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {6, 4, 6}, {7, 4, 7}, {200, 4, 7}};
  for (const Count& c : counts) {
    EXPECT_EQ(DiagnosisButtonsShown(c.count), c.diagnosis) << c.count;
    EXPECT_EQ(StatusButtonsShown(c.count), c.status) << c.count;
  }
  // A code maps to the button of the same index if that button is shown. Code 2 with two buttons
  // gives -1, meaning none is checked.
  struct Code {
    int32_t code;
    int shown;
    int radio;
  } codes[] = {{0, 2, 0}, {1, 2, 1}, {2, 2, -1}, {3, 4, 3}, {9, 7, -1}, {-1, 7, -1}};
  for (const Code& c : codes) EXPECT_EQ(RadioIndexOfCode(c.code, c.shown), c.radio) << c.code;
  EXPECT_EQ(CodeOfRadio(1, 5), 1);
  // The second argument is the code already stored. Without this fallback, pressing OK on a record
  // whose code has no button would overwrite that code.
  EXPECT_EQ(CodeOfRadio(-1, 5), 5);  // no button for the stored code: it stays
  EXPECT_EQ(CodeOfRadio(-1, 0), 0);
}

TEST(PatientEditor, WhatOkCopiesAndThePageStores) {
  struct Case {
    const char* name;
    RoleFlags role;
    bool newMode;
    // Four separate permissions, because a role may have one without another: the status right
    // opens the status date and buttons but neither the personal fields nor the comment.
    bool personal, statusDate, statusButtons, comment;  // editable
  } cases[] = {
      {"new, add", PRIV_ADD_PATIENTS, true, true, true, true, true},
      {"new, any", PRIV_EDIT_PATIENT_ANY, true, true, true, true, true},
      {"edit, any", PRIV_EDIT_PATIENT_ANY, false, true, true, true, true},
      {"edit, superuser", NormaliseRoleFlags(PRIV_SUPERUSER), false, true, true, true, true},
      {"edit, status", PRIV_EDIT_PATIENT_STATUS, false, false, true, true, false},
      {"edit, status and non-personal", PRIV_EDIT_PATIENT_STATUS | PRIV_VIEW_ALL_NONPERSONAL, false, false, true,
       true, false},
      {"edit, status and add", PRIV_EDIT_PATIENT_STATUS | PRIV_ADD_PATIENTS, false, false, true, true, false},
      // The status is refused with a message rather than kept from changing.
      {"edit, non-personal", PRIV_VIEW_ALL_NONPERSONAL, false, false, false, true, false},
      {"edit, non-personal and add", PRIV_VIEW_ALL_NONPERSONAL | PRIV_ADD_PATIENTS, false, false, false, false,
       false},
  };
  for (const Case& c : cases) {
    const PatientEditRules r = EditRulesFor(c.role, c.newMode);
    EXPECT_EQ(r.personalEditable(), c.personal) << c.name;
    EXPECT_EQ(r.statusDateEditable(), c.statusDate) << c.name;
    EXPECT_EQ(r.statusButtonsEnabled(), c.statusButtons) << c.name;
    EXPECT_EQ(r.storesComment, c.comment) << c.name;
  }
  // Copying is a rule of its own: in the table above this same role cannot edit the personal
  // fields, yet they are copied.
  EXPECT_TRUE(EditRulesFor(PRIV_EDIT_PATIENT_STATUS | PRIV_ADD_PATIENTS, false).copiesPersonal);
  // The counterpart for the status: the buttons are enabled for this role, but what is chosen
  // there is not copied.
  EXPECT_FALSE(EditRulesFor(PRIV_VIEW_ALL_NONPERSONAL, false).copiesStatus);
}

TEST(PatientEditor, Title) {
  PatientRecord p;
  p.ID = 1034019778;
  // Each name is put after a blank even when it is empty, so three empty names and the blank
  // before the bracket make four.
  EXPECT_EQ(PatientEditTitle(p, PRIV_ADD_PATIENTS | PRIV_EDIT_PATIENT_ANY), Cp("Пациент    [ID=1034019778]"));
  p.LNAME = Cp("Иванов"), p.FNAME = Cp("Иван"), p.MNAME = Cp("Иванович"), p.ID = 42;
  EXPECT_EQ(PatientEditTitle(p, PRIV_SUPERUSER), Cp("Пациент Иванов Иван Иванович [ID=42]"));
  // A role without personal rights gets the ID alone, and the blanks of the names go with them.
  EXPECT_EQ(PatientEditTitle(p, PRIV_EDIT_PATIENT_STATUS | PRIV_VIEW_ALL_NONPERSONAL), Cp("Пациент [ID=42]"));
}

// Day, month and year may be divided by a dot, a blank or a hyphen, but not a slash. Years run
// from 1000 to 9999 and leap years follow the Gregorian rule: 29.2.2000 exists and 29.2.1900 does
// not. Zeros are accepted only as the whole date 0.0.0; a single zero day or month is refused. The
// last case has a day too large for 32 bits, which must not wrap into a valid one.
TEST(PatientEditor, DatesTheServerStores) {
  struct Case {
    const char* text;
    bool ok;
    DbDate date;
  } cases[] = {
      {"5.3.2012", true, {2012, 3, 5}},   {"5 3 2012", true, {2012, 3, 5}}, {"5-3-2012", true, {2012, 3, 5}},
      {" 29.2.2012", true, {2012, 2, 29}}, {"29.2.2000", true, {2000, 2, 29}}, {"31.12.9999", true, {9999, 12, 31}},
      {"1.1.1000", true, {1000, 1, 1}},   {"0.0.0", true, {0, 0, 0}},       {"1.1.1900", true, {1900, 1, 1}},
      {"31.4.2012", false, {}},           {"29.2.2011", false, {}},         {"29.2.1900", false, {}},
      {"0.3.2012", false, {}},            {"1.13.2012", false, {}},         {"1.0.2012", false, {}},
      {"5.3.12", false, {}},              {"5.3.10000", false, {}},         {"-1.3.2012", false, {}},
      {"5/3/2012", false, {}},            {"", false, {}},                  {"вчера", false, {}},
      {"99999999999.1.2012", false, {}},
  };
  for (const Case& c : cases) {
    // An odd starting value that no case expects, so a partly written date would be noticed after
    // a refusal.
    DbDate d{7, 7, 7};
    EXPECT_EQ(ReadStorableDate(c.text, d), c.ok) << c.text;
    EXPECT_EQ(d, (c.ok ? c.date : DbDate{7, 7, 7})) << c.text;  // untouched when refused
  }
}

TEST(PatientEditor, TextsTheServerStores) {
  PatientRecord p;
  EXPECT_EQ(PatientTextsProblem(p), "");
  // Both fields stand exactly at their limit, which is still accepted; one more character in
  // either is refused.
  p.MNAME = std::string(255, 'x');
  p.COMMENT = std::string(65535, 'c');
  EXPECT_EQ(PatientTextsProblem(p), "");
  p.MNAME += "x";
  EXPECT_NE(PatientTextsProblem(p).find("255"), std::string::npos);
  // Cleared first, so the next message can come from the comment alone.
  p.MNAME.clear();
  p.COMMENT += "c";
  // The message names one less than the stored limit of 65535, as JoinComment always adds the
  // one-byte mark to what the user typed.
  EXPECT_NE(PatientTextsProblem(p).find("65534"), std::string::npos);

  // This checks the comment as typed, before it is joined with the card number. Line breaks,
  // quotes and backslashes are allowed.
  EXPECT_EQ(CommentProblem(""), "");
  EXPECT_EQ(CommentProblem("a\r\nb'\"\\"), "");
  EXPECT_NE(CommentProblem("a\x01" "b"), "");  // it would move b into the card number
}

}  // namespace
}  // namespace kovra
