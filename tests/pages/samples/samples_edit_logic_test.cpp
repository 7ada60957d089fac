/*
 * Checks the decisions behind the samples editor as plain functions from values to values, with no
 * window opened and no server contacted. The first half follows the patient search: a role decides
 * which patient fields are shown, the typed texts become a PatientFilter, and the texts written
 * when a patient is picked must give back a filter that finds that patient. The second half
 * follows a sample: a record becomes field texts, and edited texts are compared with the texts
 * first shown before anything is written back to the record. Tables of cases drive most tests, and
 * Shown, Typed and Stored supply their common inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "config/cp1251.h"
#include "controls/matching.h"
#include "db/connection.h"
#include "pages/samples/samples_edit_logic.h"

namespace kovra {
namespace {

namespace ids = samples_ids;

// The two answers are independent, and the table holds all four combinations:
// PRIV_EDIT_SAMPLE_ANALYSIS_ANY, for example, is neither restricted nor shown personal data, while
// PRIV_EDIT_PATIENT_ANY with PRIV_ADD_SAMPLES is both.
TEST(SamplesEditLogic, WhoSeesPersonalDataAndWhoIsRestricted) {
  struct Case {
    RoleFlags role;
    bool personal;
    bool restricted;
  } cases[] = {
      {PRIV_SUPERUSER, true, false},
      // Viewing users' data is not viewing patients' names.
      {PRIV_VIEW_USERS | PRIV_ADD_SAMPLES, false, true},
      {PRIV_EDIT_USERS | PRIV_EDIT_SAMPLE_LOCATION, false, true},
      {PRIV_EDIT_PATIENT_ANY | PRIV_ADD_SAMPLES, true, true},
      {PRIV_EDIT_SAMPLE_ANALYSIS_ANY, false, false},
      {PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL, false,
       true},
      {PRIV_VIEW_ALL_NONPERSONAL | PRIV_EDIT_PATIENT_STATUS | PRIV_ADD_PATIENTS, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SeesPersonalData(c.role), c.personal) << c.role;
    EXPECT_EQ(RestrictedSampleUser(c.role, false), c.restricted) << c.role;
    EXPECT_FALSE(RestrictedSampleUser(c.role, true)) << c.role;  // the sample just added is the user's own
  }
}

// What the samples editor shows a user who sees personal data, and one who
// finds patients by ID.
PatientFieldsShown Shown(bool personal) {
  return PatientFieldsShownTo(personal ? PRIV_SUPERUSER : PRIV_ADD_SAMPLES, PatientFieldsPage::kSamplesEditor);
}

// Fills only the text of each name and leaves its stored part empty, which is what a field typed
// by hand looks like. In such a text * and ? work as wildcards; a picked text carries its stored
// part too and is taken literally.
PatientSelection Typed(const char* lname, const char* fname = "", const char* mname = "") {
  PatientSelection s;
  s.lname.text = Cp(lname), s.fname.text = Cp(fname), s.mname.text = Cp(mname);
  return s;
}

// Blanks around a name are dropped and one * is put at its end unless it already ends with one, so
// "  Ив " and "Ив*" both give "Ив*". An empty name gives "*", and useNames goes on as soon as one
// of the three has text.
TEST(SamplesEditLogic, NamesMatchAsPrefixesForThoseWhoSeeThem) {
  struct Case {
    PatientSelection s;
    int useNames;
    const char *l, *f, *m;
  } cases[] = {
      {Typed(""), 0, "*", "*", "*"},
      {Typed("  Ив "), 1, "Ив*", "*", "*"},
      {Typed("", "Мар"), 1, "*", "Мар*", "*"},
      {Typed("Ив*", "", " П?тр "), 1, "Ив*", "*", "П?тр*"},
  };
  for (const Case& c : cases) {
    const PatientFilter f = BuildSamplesPatientFilter(c.s, Shown(true));
    EXPECT_EQ(f.useNames, c.useNames);
    EXPECT_EQ(f.LNAMEMask, Cp(c.l));
    EXPECT_EQ(f.FNAMEMask, Cp(c.f));
    EXPECT_EQ(f.MNAMEMask, Cp(c.m));
    EXPECT_EQ(f.useID, 0);
    EXPECT_EQ(f.StatusDaysMax, 365000u);
  }
}

// Those who may not see personal data find a patient by ID; names and birth
// dates they type are no criteria.
TEST(SamplesEditLogic, OthersFindPatientsById) {
  // The last name field is read as the ID here. Leading digits count, so "42abc" gives 42. Text
  // that gives no usable number, such as "Ив", "-3" or 2^64 - 1, still sets useID with ID 0: only
  // an empty field drops the criterion, so a mistyped ID does not turn into a search without one.
  // 2^63 - 1 is still accepted.
  struct Case {
    const char* text;
    int useID;
    uint64_t id;
  } cases[] = {{"", 0, 0}, {" 42 ", 1, 42}, {"42abc", 1, 42}, {"Ив", 1, 0}, {"-3", 1, 0},
               {"18446744073709551615", 1, 0}, {"9223372036854775807", 1, 9223372036854775807u}};
  for (const Case& c : cases) {
    PatientSelection s = Typed(c.text, "Мария", "Петровна");
    s.birth = "1.1.1950-31.12.1960";
    const PatientFilter f = BuildSamplesPatientFilter(s, Shown(false));
    EXPECT_EQ(f.useID, c.useID) << c.text;
    EXPECT_EQ(f.ID, c.id) << c.text;
    EXPECT_EQ(f.useNames, 0);
    EXPECT_EQ(f.useBDATE, 0);
  }
}

// A date criterion takes the six numbers of its text as day, month, year twice over, whatever
// brackets or blanks surround them. Descriptions and comments match anywhere in the stored text,
// unlike names: " M2 " becomes "*M2*", and the * already ending "К-10*" is not doubled.
TEST(SamplesEditLogic, DatesDescriptionAndCommentNarrowTheList) {
  PatientSelection s;
  s.birth = "[1.1.2000 - 31.12.2001]";
  s.diagDate = " 5.3.2012-5.3.2012 ";
  s.diagDescr.text = Cp(" M2 ");
  s.comment.text = Cp("К-10*");
  PatientFilter f = BuildSamplesPatientFilter(s, Shown(true));
  EXPECT_EQ(f.useBDATE, 1);
  EXPECT_EQ(f.BDATEFrom, (DbDate{2000, 1, 1}));
  EXPECT_EQ(f.BDATETo, (DbDate{2001, 12, 31}));
  EXPECT_EQ(f.useDIAG_DATE, 1);
  EXPECT_EQ(f.DIAG_DATETo, (DbDate{2012, 3, 5}));
  EXPECT_EQ(f.useDIAG_DESCR, 1);
  EXPECT_EQ(f.DIAG_DESCRMask, "*M2*");
  EXPECT_EQ(f.useCOMMENT, 1);
  EXPECT_EQ(f.COMMENTMask, Cp("*К-10*"));
  // Fewer than six numbers leave a date criterion off; blanks are no text.
  s.birth = "1.1.2000";
  s.diagDate = "";
  s.diagDescr.text = "   ";
  s.comment.text = "";
  f = BuildSamplesPatientFilter(s, Shown(true));
  // The flags are added up so that one check covers all four: the sum is 0 only when each
  // criterion is off.
  EXPECT_EQ(f.useBDATE + f.useDIAG_DATE + f.useDIAG_DESCR + f.useCOMMENT, 0);
}

// A stored text written into a field by picking the patient finds itself,
// REGEXP characters, quotes and line ends included (the server's pattern of
// a mask takes what MaskMatch takes; the page tests read them back there).
TEST(SamplesEditLogic, PickedTextsMatchThemselvesLiterally) {
  // The third literal is split after \x01 because a hex escape takes every hex digit that follows:
  // written in one piece, the 12 would become part of the escape instead of two characters of
  // text.
  const std::string texts[] = {"Вариант M2, t(8;21)", "a.b[c]{2}+^$|\\", "Коментарий\r\nК-1024\x01" "12",
                               "звёзд*очка?", "O'Brien \"Jr\""};
  for (const std::string& utf8 : texts) {
    const std::string stored = Cp(utf8);
    // LiteralMask must neutralise the wildcards inside the stored text, as in "звёзд*очка?", while
    // the two outer stars stay wildcards. The "x" and "y" added below check that those outer stars
    // still work.
    const std::string mask = "*" + LiteralMask(stored) + "*";
    EXPECT_TRUE(MaskMatch(stored, mask)) << utf8;
    EXPECT_TRUE(MaskMatch("x" + stored + "y", mask)) << utf8;
    // The mask must not be too loose either. If the brackets of "t(8;21)" were read as a pattern
    // group, the text without them would match as well.
    if (utf8 == texts[0]) EXPECT_FALSE(MaskMatch(Cp("Вариант M2, t8;21"), mask));
  }
  // Text and stored part are equal here, as after picking a patient. Brackets and points are
  // ordinary characters in a mask, so they pass unchanged and only the stars are added: one after
  // a name, one on each side of a description.
  PatientSelection s;
  s.lname = {Cp("Иванов (мл.)"), Cp("Иванов (мл.)")};
  s.diagDescr = {Cp("t(8;21)"), Cp("t(8;21)")};
  const PatientFilter f = BuildSamplesPatientFilter(s, Shown(true));
  EXPECT_EQ(f.LNAMEMask, Cp("Иванов (мл.)*"));
  EXPECT_EQ(f.DIAG_DESCRMask, "*t(8;21)*");
}

TEST(SamplesEditLogic, PickingWritesWhatTheFilterReadsBack) {
  PatientRecord p;
  p.ID = 42;
  p.LNAME = Cp("Иванов"), p.FNAME = Cp("Сергей"), p.MNAME = Cp("Петрович");
  p.BDATE = {1958, 4, 12};
  p.DIAG_DESCR = Cp("M2");
  p.COMMENT = Cp("К-1");
  p.DIAG_DATE = {};  // unknown
  // Turns the list into a map so that the comparison does not depend on the order of the texts. If
  // an id came twice, the later text would win.
  auto byId = [](const std::vector<PickedText>& v) {
    std::map<int, std::string> m;
    for (const PickedText& t : v) m[t.id] = t.text;
    return m;
  };
  // The birth date is written as a range of one day, since the filter needs six numbers to take a
  // date. The unknown diagnosis date is written as an empty text, which clears whatever the field
  // held before.
  EXPECT_EQ(byId(PickedPatientTexts(p, Shown(true))),
            (std::map<int, std::string>{{ids::kLName, p.LNAME}, {ids::kFName, p.FNAME}, {ids::kMName, p.MNAME},
                                        {ids::kBirth, "12.4.1958-12.4.1958"}, {ids::kDiagDate, ""},
                                        {ids::kDiagDescr, p.DIAG_DESCR}, {ids::kComment, p.COMMENT}}));
  // No name or birth date reaches those who may not see them, and nothing
  // goes into a field they are not shown.
  EXPECT_EQ(byId(PickedPatientTexts(p, Shown(false))), (std::map<int, std::string>{{ids::kLName, "42"}}));
  // Read back, the fields find the patient: by ID, or by the names and the birth date.
  for (bool personal : {true, false}) {
    PatientSelection s;
    for (const PickedText& t : PickedPatientTexts(p, Shown(personal))) {
      // The stored part has to travel with the text; without it the builder would treat a picked
      // name as typed and its * and ? as wildcards.
      PatientField field{t.text, t.stored};
      if (t.id == ids::kLName) s.lname = field;
      if (t.id == ids::kFName) s.fname = field;
      if (t.id == ids::kMName) s.mname = field;
      if (t.id == ids::kBirth) s.birth = t.text;
      if (t.id == ids::kDiagDate) s.diagDate = t.text;
    }
    const PatientFilter f = BuildSamplesPatientFilter(s, Shown(personal));
    EXPECT_EQ(f.useID, personal ? 0 : 1);
    EXPECT_EQ(f.ID, personal ? 0u : 42u);
    EXPECT_EQ(f.useNames, personal ? 1 : 0);
    EXPECT_EQ(f.useBDATE, personal ? 1 : 0);
    EXPECT_EQ(f.useDIAG_DATE, 0);  // unknown: no criterion that nothing satisfies
  }
  // A month of 0 is enough to make a date unknown, even with the year and day filled in.
  EXPECT_FALSE(DateKnown({2012, 0, 5}));
  EXPECT_TRUE(DateKnown({2012, 3, 5}));
}

TEST(SamplesEditLogic, EntryTexts) {
  PatientRecord p;
  p.ID = 1234567890123;
  p.LNAME = Cp("Иванов"), p.FNAME = Cp("Сергей"), p.MNAME = Cp("Петрович");
  p.BDATE = {1958, 4, 2};
  // With personal data shown, the last flag only changes the spacing before the ID: two blanks
  // when true, one when false. The year is cut to two digits, so 1958 shows as 58. Without
  // personal data the entry is the bare ID.
  EXPECT_EQ(PatientEntryText(p, true, true), Cp("Иванов Сергей Петрович  (1234567890123) [02.04.58]"));
  EXPECT_EQ(PatientEntryText(p, true, false), Cp("Иванов Сергей Петрович (1234567890123) [02.04.58]"));
  EXPECT_EQ(PatientEntryText(p, false, true), "1234567890123");
  p.BDATE = {};
  EXPECT_EQ(PatientEntryText(p, true, false), Cp("Иванов Сергей Петрович (1234567890123) [00.00.00]"));
  // The position comes in counted from 0 and is shown from 1. The ID may exceed 32 bits, and an ID
  // of 0 stands for a record not yet saved.
  EXPECT_EQ(NavigatorText(0, 3, 17), "1/3: 17");
  EXPECT_EQ(NavigatorText(2, 3, 5000000000u), "3/3: 5000000000");
  EXPECT_EQ(NavigatorText(2, 3, 0), Cp("3/3: новый"));  // a new record before its first save
}

TEST(SamplesEditLogic, NumbersWrittenAndRead) {
  // A number is written with as many digits as it takes to read the same double back: 0.1 + 0.2
  // needs seventeen, while 10.35 stays short.
  struct Out {
    double v;
    const char* text;
  } outs[] = {{7.5, "7.5"}, {0, "0"}, {10.35, "10.35"}, {1234567, "1234567"}, {0.1 + 0.2, "0.30000000000000004"},
              {1e-7, "1e-07"}, {-2.5, "-2.5"}};
  for (const Out& o : outs) EXPECT_EQ(NumberText(o.v), o.text) << o.v;
  // Either a point or a comma may separate the decimals, but only one separator is allowed, so
  // "1.234,5" is refused rather than guessed at. An empty or blank text reads as 0, not as an
  // error. The whole text must be a finite number: trailing letters, "nan", "inf", hex and an
  // overflowing "1e999" all give nullopt.
  struct In {
    const char* text;
    std::optional<double> v;
  } ins[] = {{"7.5", 7.5},   {"7,5", 7.5},         {" 7,5 ", 7.5},         {"", 0.0},
             {"  ", 0.0},    {"1e3", 1000.0},      {"7.", 7.0},            {",5", 0.5},
             {"7,5,1", std::nullopt}, {"1.234,5", std::nullopt}, {"7.5abc", std::nullopt},
             {"abc", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e999", std::nullopt},
             {"0x1A", std::nullopt}, {"1 234", std::nullopt}};
  for (const In& i : ins) EXPECT_EQ(NumberFromText(i.text), i.v) << i.text;
}

TEST(SamplesEditLogic, VisibilityByPrivilege) {
  using namespace samples_ids;
  using S = std::set<int>;
  // Collects the ids marked as shown, so a control listed as hidden and one not listed look the
  // same. Comparing whole sets makes a test fail on a control too many as well as on a missing
  // one.
  auto shownIds = [](RoleFlags role, bool hasSample, bool newRecord) {
    S out;
    for (const auto& [id, shown] : SampleControlsShown(NormaliseRoleFlags(role), hasSample, newRecord))
      if (shown) out.insert(id);
    return out;
  };
  // Adding alone: the patient combo and "Добавить"; the fields in new-record mode.
  EXPECT_EQ(shownIds(PRIV_ADD_SAMPLES, false, false), (S{kPatients, kAdd}));
  EXPECT_EQ(shownIds(PRIV_ADD_SAMPLES, true, true),
            (S{kPatients, kAdd, kSave, kSDateLabel, kSDate, kDescrLabel, kDescr, kRDateLabel, kRDate, kRnaqLabel, kRnaq,
               kRinLabel, kRin, kStorDateLabel, kStorDate, kTree, kTreeLabel, kType, kSource, kTypeLabel, kLocType,
               kForm, kSourceLabel, kLocTypeLabel, kFormLabel}));
  // Moving samples: stepping, the tree and "Сохранить"; no sample field.
  EXPECT_EQ(shownIds(PRIV_EDIT_SAMPLE_LOCATION, true, false),
            (S{kSave, kLoad, kNext, kPrevious, kTree, kNavigator, kTreeLabel}));
  // The analyses list needs a loaded sample, while loading and stepping are there without one,
  // since they are how the user reaches a sample.
  EXPECT_EQ(shownIds(PRIV_EDIT_ANALYSIS_RESULTS, true, false), (S{kLoad, kAnalyses, kNext, kPrevious, kNavigator}));
  EXPECT_EQ(shownIds(PRIV_EDIT_ANALYSIS_RESULTS, false, false), (S{kLoad, kNext, kPrevious, kNavigator}));
  const S any = shownIds(PRIV_EDIT_SAMPLE_ANALYSIS_ANY, true, false);
  for (int id : {kDelete, kAdd, kSave, kAnalyses, kDescr, kTree, kType, kForm, kPatients, kLName})
    EXPECT_TRUE(any.count(id)) << id;
  // Names, birth dates and the personal filters only for those who see personal data.
  for (RoleFlags role : {PRIV_EDIT_SAMPLE_ANALYSIS_ANY, PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION |
                                                            PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL}) {
    const auto m = SampleControlsShown(role, true, true);
    for (int id : {kFName, kMName, kBirth, kFNameLabel, kMNameLabel, kBirthLabel})
      EXPECT_FALSE(m.count(id) && m.at(id)) << role << " " << id;
  }
  // Everything for a superuser, the sample fields only with a sample.
  const auto super = SampleControlsShown(NormaliseRoleFlags(PRIV_SUPERUSER), false, false);
  // at() throws for an id that is not in the map, so for a superuser these controls must be listed
  // even where, as in the next loop, they are hidden.
  for (int id : {kBirth, kFName, kComment, kPatients, kDelete, kAdd, kSave, kTree, kDescr, kMark1, kMark5, kNavigator})
    EXPECT_TRUE(super.at(id)) << id;
  for (int id : {kAnalyses, kType, kSDate, kStorDate, kTypeLabel}) EXPECT_FALSE(super.at(id)) << id;
}

// Holds values that their field texts cannot carry back: two unknown dates and a SOURCETYPE
// without a combo entry. RNAQ needs all its seventeen digits, so any rounding on the way would
// show.
SampleRecord Stored() {
  SampleRecord s;
  s.ID = 9;
  s.TYPE = 1, s.SOURCETYPE = 7, s.LOCTYPE = 2, s.SFORM = 0;
  s.SDATE = {}, s.RDATE = {2012, 3, 6}, s.STORDATE = {};
  s.RNAQ = 0.1 + 0.2, s.RIN = 7.5;
  return s;
}

// Each combo has three entries, so SOURCETYPE 7 falls outside its list.
constexpr SampleComboCounts kCounts{3, 3, 3, 3};

TEST(SamplesEditLogic, ShownFields) {
  const SampleFieldTexts t = SampleFieldsOf(Stored(), kCounts);
  EXPECT_EQ(t.TYPE, 1);
  EXPECT_EQ(t.SOURCETYPE, -1);  // code 7 has no entry
  // An unknown date shows the same text as a real 1 January 1900. The text alone cannot tell them
  // apart, so reading the fields back needs the texts first shown as well.
  EXPECT_EQ(t.SDATE, "1.1.1900");
  EXPECT_EQ(t.RDATE, "6.3.2012");
  EXPECT_EQ(t.RIN, "7.5");
}

// Untouched fields keep what is stored: an unknown date stays unknown, a
// code without an entry keeps its code, a number keeps every digit.
TEST(SamplesEditLogic, UntouchedFieldsKeepTheStoredValues) {
  // Passing the same texts as current and as shown means that nothing was edited. A field is
  // written to the record only where the two differ, which is how code 7 survives a combo showing
  // -1.
  const SampleFieldTexts shown = SampleFieldsOf(Stored(), kCounts);
  for (bool restricted : {false, true}) {
    SampleRecord r = Stored();
    EXPECT_EQ(ReadSampleFieldTexts(shown, shown, restricted, r).refused, SampleField::kNone);
    EXPECT_EQ(r, Stored());
  }
  SampleRecord r = Stored();
  SampleFieldTexts now = shown;
  now.SOURCETYPE = 2;
  now.SDATE = "5.3.2012";
  // Emptying a date that showed 1.1.1900 is an edit, and it stores the unknown date.
  now.STORDATE = "";
  now.RIN = "8,1";
  now.RNAQ = "abc";  // not read: keeps its value until saving refuses it
  // Even with "abc" in RNAQ nothing is refused here: this result reports changes a restricted user
  // may not make. Unreadable texts are reported by SampleFieldsProblem.
  EXPECT_EQ(ReadSampleFieldTexts(now, shown, false, r).refused, SampleField::kNone);
  EXPECT_EQ(r.SOURCETYPE, 2);
  EXPECT_EQ(r.SDATE, (DbDate{2012, 3, 5}));
  EXPECT_EQ(r.STORDATE, DbDate{});
  EXPECT_EQ(r.RIN, 8.1);
  EXPECT_EQ(r.RNAQ, 0.1 + 0.2);
  now.RDATE = "1.1.1900";  // typed where another date was shown
  ReadSampleFieldTexts(now, shown, false, r);
  EXPECT_EQ(r.RDATE, (DbDate{1900, 1, 1}));
}

// When several fields were changed, the one reported follows a fixed field order, not the order of
// editing: SDATE comes before STORDATE though it was set later. Changes are judged by value, so
// "7,50" for 7.5 and "6-3-2012" for 6.3.2012 are none, while "0.3" for 0.30000000000000004 is one.
// An unreadable text such as "x" counts as a change.
TEST(SamplesEditLogic, ARestrictedUsersFirstChangeIsRefused) {
  const SampleFieldTexts shown = SampleFieldsOf(Stored(), kCounts);
  struct Case {
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(SampleFieldTexts&);
    SampleField refused;
    bool date;
  } cases[] = {
      {[](SampleFieldTexts& t) { t.TYPE = 2; }, SampleField::TYPE, false},
      {[](SampleFieldTexts& t) { t.SFORM = 1; t.SDATE = "1.1.2000"; }, SampleField::SFORM, false},
      {[](SampleFieldTexts& t) { t.RDATE = "7.3.2012"; t.RIN = "1"; }, SampleField::RDATE, true},
      {[](SampleFieldTexts& t) { t.STORDATE = ""; t.SDATE = "1.1.1901"; }, SampleField::SDATE, true},
      {[](SampleFieldTexts& t) { t.RNAQ = "0.3"; }, SampleField::RNAQ, false},
      {[](SampleFieldTexts& t) { t.RIN = "x"; }, SampleField::RIN, false},
      {[](SampleFieldTexts& t) { t.RIN = "7,50"; t.RDATE = "6-3-2012"; }, SampleField::kNone, false},
  };
  for (const Case& c : cases) {
    SampleFieldTexts now = shown;
    c.change(now);
    SampleRecord r = Stored();
    const FieldsRead read = ReadSampleFieldTexts(now, shown, true, r);
    EXPECT_EQ(read.refused, c.refused);
    EXPECT_EQ(read.dateRefused(), c.date);
    EXPECT_EQ(r, Stored());  // nothing taken
  }
}

// Dates may be separated by points, blanks or hyphens but not by slashes, and must exist in the
// calendar: 29.2.2012 passes, 29.2.2013 does not. Empty dates and numbers can be saved. A RIN of
// 10 is still within its limits and 10,5 is not, while "1e999" is reported as no number at all
// rather than as out of range.
TEST(SamplesEditLogic, FieldsThatCannotBeSaved) {
  const SampleFieldTexts shown = SampleFieldsOf(Stored(), kCounts);
  struct Case {
    void (*change)(SampleFieldTexts&);
    const char* problemStart;  // "" when it can be saved
  } cases[] = {
      {[](SampleFieldTexts&) {}, ""},
      {[](SampleFieldTexts& t) { t.SDATE = ""; t.RIN = ""; }, ""},
      {[](SampleFieldTexts& t) { t.SDATE = "29.2.2012"; t.RDATE = "5 3 2012"; t.STORDATE = "5-3-2012"; }, ""},
      {[](SampleFieldTexts& t) { t.RNAQ = "1e6"; t.RIN = "10"; }, ""},
      {[](SampleFieldTexts& t) { t.SDATE = "31.4.2012"; }, "В поле «Дата забора» не дата: «31.4.2012»."},
      {[](SampleFieldTexts& t) { t.RDATE = "29.2.2013"; }, "В поле «Дата выделение РНК» не дата"},
      {[](SampleFieldTexts& t) { t.STORDATE = "abc"; }, "В поле «Дата постановки на хранение» не дата"},
      {[](SampleFieldTexts& t) { t.SDATE = "5/3/2012"; }, "В поле «Дата забора» не дата"},
      {[](SampleFieldTexts& t) { t.SDATE = "0.0.0"; }, "В поле «Дата забора» не дата"},
      {[](SampleFieldTexts& t) { t.RNAQ = "7.5abc"; }, "В поле «Количество РНК» не число"},
      {[](SampleFieldTexts& t) { t.RNAQ = "-1"; }, "В поле «Количество РНК» число вне допустимых пределов"},
      {[](SampleFieldTexts& t) { t.RIN = "10,5"; }, "В поле «RIN» число вне допустимых пределов"},
      {[](SampleFieldTexts& t) { t.RIN = "1e999"; }, "В поле «RIN» не число"},
  };
  for (const Case& c : cases) {
    SampleFieldTexts now = shown;
    c.change(now);
    const std::string problem = SampleFieldsProblem(now, shown);
    // An empty start needs its own comparison, since every message begins with an empty text and
    // the prefix check would pass on any problem. For the rest, rfind from position 0 matches only
    // at the very beginning.
    if (*c.problemStart == 0) EXPECT_EQ(problem, "");
    else EXPECT_EQ(problem.rfind(c.problemStart, 0), 0u) << problem;
  }
}

// A description as long as its column is stored; one byte more is refused
// here, where the user can be told why.
TEST(SamplesEditLogic, DescriptionsAtTheColumnsLimit) {
  // The limit counts bytes. In CP1251 a character is one byte, so the message can speak of
  // characters; the byte \xC0 checks that letters outside ASCII are not counted double.
  const struct {
    size_t bytes;
    bool refused;
  } cases[] = {{0, false}, {65535, false}, {65536, true}};
  for (const auto& c : cases)
    EXPECT_EQ(DescriptionProblem(std::string(c.bytes, '\xC0')).empty(), !c.refused) << c.bytes;
  EXPECT_EQ(DescriptionProblem(std::string(65536, 'a')), "Описание не может быть длиннее 65535 символов.");
}

}  // namespace
}  // namespace kovra
