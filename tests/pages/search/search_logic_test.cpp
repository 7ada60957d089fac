/*
 * Checks the plain logic behind the search pages, with no window and no database. Typed texts go
 * in as structs of strings and list selections, the readers turn them into filters, and the tests
 * compare flags, masks and codes. What a role may see decides which patient fields count and
 * whether the last name field holds a name or an ID. A picked patient is written out as texts and
 * read back. Result bounds become flags first and then filter samples held in memory, while
 * separate checks cover the notes shown beside criteria that are not used as typed.
 */
#include <gtest/gtest.h>

#include <functional>

#include "config/cp1251.h"
#include "controls/matching.h"
#include "pages/search/search_logic.h"

namespace kovra {
namespace {

// What the sample search page shows a user who sees personal data, and one
// who finds patients by ID.
PatientFieldsShown Shown(bool personal) {
  return PatientFieldsShownTo(personal ? PRIV_SUPERUSER : PRIV_VIEW_ALL_NONPERSONAL, PatientFieldsPage::kSampleSearch);
}

// The cases share one path: texts to ReadPatientCriteria to a filter. The role is part of a case
// because the same text reads differently: "17" in the last name field is an ID for a user who
// sees no names.
TEST(SearchCriteria, PatientFieldsByTheRules) {
  struct Case {
    const char* what;
    // Changes only the fields the case is about; the rest keep their defaults.
    std::function<void(PatientCriteriaTexts&)> set;
    bool personal;
    std::function<void(const PatientFilter&)> check;
  } cases[] = {
      {"nothing", [](PatientCriteriaTexts&) {}, true,
       [](const PatientFilter& f) { EXPECT_FALSE(f.useNames || f.useID || f.useStatusDays || f.useBDATE); }},
      {"last name prefix", [](PatientCriteriaTexts& t) { t.lname = Cp(" Ив "); }, true,
       [](const PatientFilter& f) {
         // Spaces around the text are dropped and a star is appended, so " Ив " becomes "Ив*". The
         // name parts left empty become "*", so one typed part does not restrict the others.
         EXPECT_TRUE(f.useNames);
         EXPECT_EQ(f.LNAMEMask, Cp("Ив*"));
         EXPECT_EQ(f.FNAMEMask, "*");
       }},
      {"a star is not doubled", [](PatientCriteriaTexts& t) { t.fname = "A*"; }, true,
       [](const PatientFilter& f) { EXPECT_EQ(f.FNAMEMask, "A*"); }},
      {"an ID for users who see no names", [](PatientCriteriaTexts& t) { t.lname = "17"; }, false,
       [](const PatientFilter& f) {
         EXPECT_TRUE(f.useID);
         EXPECT_EQ(f.ID, 17u);
         EXPECT_FALSE(f.useNames);
       }},
      {"not a number: ID 0, still used", [](PatientCriteriaTexts& t) { t.lname = "x"; }, false,
       [](const PatientFilter& f) { EXPECT_TRUE(f.useID && f.ID == 0); }},
      {"days from alone", [](PatientCriteriaTexts& t) { t.daysMin = "30"; }, true,
       [](const PatientFilter& f) { EXPECT_TRUE(f.useStatusDays && f.StatusDaysMin == 30 && f.StatusDaysMax == 365000); }},
      {"days not a number", [](PatientCriteriaTexts& t) { t.daysMin = "abc"; }, true,
       [](const PatientFilter& f) { EXPECT_FALSE(f.useStatusDays); }},
      {"lists and radios", [](PatientCriteriaTexts& t) { t.diag = 2, t.sex = 2, t.status = 1; }, true,
       [](const PatientFilter& f) {
         // List selections lie one above the stored codes: diag 2 gives DIAG 1, and status 1 gives
         // CUR_STATUS 0. Code 0 is a real criterion, so the use flag has to be checked as well as
         // the value.
         EXPECT_TRUE(f.useDIAG && f.DIAG == 1);
         EXPECT_TRUE(f.useSEX && f.SEX == 1);
         EXPECT_TRUE(f.useCUR_STATUS && f.CUR_STATUS == 0);
       }},
      {"typed description: a prefix mask", [](PatientCriteriaTexts& t) { t.diagDescr = Cp("Рак"); }, true,
       [](const PatientFilter& f) { EXPECT_TRUE(f.useDIAG_DESCR && !f.literalDIAG_DESCR && f.DIAG_DESCRMask == Cp("Рак*")); }},
      {"intervals", [](PatientCriteriaTexts& t) { t.birth = "[1.1.1950 - 31.12.1960]", t.diagDate = "nonsense"; }, true,
       [](const PatientFilter& f) {
         // The unreadable diagnosis date drops only its own criterion; the birth interval in the
         // same texts still counts.
         EXPECT_TRUE(f.useBDATE);
         EXPECT_EQ(f.BDATETo, (DbDate{1960, 12, 31}));
         EXPECT_FALSE(f.useDIAG_DATE);
       }},
  };
  for (const Case& c : cases) {
    // Fresh texts for each case, so nothing set by one case reaches the next.
    PatientCriteriaTexts t;
    c.set(t);
    SCOPED_TRACE(c.what);
    // The empty PickedPatient means no pick, so the texts are read purely as typed.
    c.check(ReadPatientCriteria(t, Shown(c.personal), PickedPatient{}));
  }
}

// A pick fills the fields; as long as they hold what it wrote, the search is
// for that patient by ID, and the copied texts match themselves literally.
// Names and birth dates are written only for users who see names, and
// nothing at all into a field the user is not shown.
TEST(SearchCriteria, APickedPatientIsReadBackAsItself) {
  PatientRecord p;
  p.ID = 4242, p.LNAME = Cp("Иванов"), p.FNAME = Cp("Пётр"), p.BDATE = {};
  // The parentheses show whether the description is taken literally. The comment's literal is
  // split after \x01 because a hex escape takes in every hex digit that follows, and "12" would
  // become part of it.
  p.DIAG_DESCR = Cp("Рак (T2N0)"), p.COMMENT = Cp("к\x01" "12");
  p.DIAG_DATE = {2011, 2, 3}, p.DIAG = 1, p.SEX = 0, p.CUR_STATUS = 2;
  for (bool personal : {true, false}) {
    SCOPED_TRACE(personal);
    PatientPick pick;
    pick.id = p.ID;
    for (PickedText& w : PickedPatientTexts(p, Shown(personal))) pick.fields.emplace(w.id, w);
    namespace ids = patient_fields;
    EXPECT_EQ(pick.Written(ids::kBirth), "");  // an unknown date leaves its interval empty
    // A known date is written as an interval of one day, so it reads back through the same
    // interval field.
    EXPECT_EQ(pick.Written(ids::kDiagDate), personal ? "3.2.2011-3.2.2011" : "");
    EXPECT_EQ(pick.Written(ids::kFName).empty(), !personal);
    // Users who see no names get the ID in the last name field, where they would type it
    // themselves.
    EXPECT_EQ(pick.Written(ids::kLName), personal ? p.LNAME : "4242");
    // Filled by position, so the order must follow the struct's members. The two empty strings are
    // the day bounds, and + 1 turns the record's codes into list selections.
    PatientCriteriaTexts t{pick.Written(ids::kLName), pick.Written(ids::kFName), pick.Written(ids::kMName),
                           pick.Written(ids::kDiagDescr), pick.Written(ids::kComment), "", "",
                           pick.Written(ids::kBirth), pick.Written(ids::kDiagDate), p.DIAG + 1, p.SEX + 1,
                           p.CUR_STATUS + 1};
    // The selections are passed for both users, but for the one who finds patients by ID they
    // belong to fields not shown and must not narrow the search.
    PatientFilter f = ReadPatientCriteria(t, Shown(personal), PickedFrom(pick));
    EXPECT_TRUE(f.useID && f.ID == 4242);
    EXPECT_FALSE(f.useNames);
    EXPECT_EQ(f.useDIAG_DESCR && f.literalDIAG_DESCR, personal);
    EXPECT_EQ(f.DIAG_DESCRMask, personal ? p.DIAG_DESCR : "*");
    EXPECT_EQ(f.useCOMMENT && f.literalCOMMENT, personal);
    EXPECT_EQ(f.useDIAG && f.DIAG == 1 && f.useSEX && f.SEX == 0 && f.useCUR_STATUS, personal);

    // Typing over the pick makes the fields masks again.
    t.lname = personal ? Cp("Ив") : "17";
    t.diagDescr = Cp("Рак (");
    // The pick passed here is the same as before. Only the texts differ from what it wrote, and
    // that difference alone ends the search by its ID.
    f = ReadPatientCriteria(t, Shown(personal), PickedFrom(pick));
    EXPECT_FALSE(f.literalDIAG_DESCR);
    EXPECT_EQ(f.DIAG_DESCRMask, personal ? Cp("Рак (*") : "*");
    EXPECT_EQ(f.useNames != 0, personal);
    EXPECT_EQ(f.useID && f.ID == 17, !personal);
  }
  // The birth date is padded and its year cut to two digits: 9 January 1960 gives 09.01.60.
  EXPECT_EQ(PatientListEntry(PatientRecord{7, Cp("А"), Cp("Б"), Cp("В"), {1960, 1, 9}}, true), Cp("А Б В (7) [09.01.60]"));
  EXPECT_EQ(PatientListEntry(PatientRecord{7, Cp("А")}, false), "7");
}

TEST(SearchCriteria, SampleFields) {
  SampleCriteriaTexts t;
  t.type = 2, t.form = 1;
  t.storage = "1.1.2012-31.12.2012";
  t.location = Cp("\\Все\\Морозильник (-80)\\Rack.2\\");
  t.descr = "abc";
  t.rnaqMin = "1,5", t.rnaqMax = "2.5";  // a decimal comma reads as a point
  t.rinMin = "7";                        // one number alone is no criterion
  SampleFilter f = ReadSampleCriteria(t);
  EXPECT_TRUE(f.useTYPE && f.TYPE == 1);
  EXPECT_TRUE(f.useSFORM && f.SFORM == 0);
  EXPECT_FALSE(f.useSOURCETYPE);
  EXPECT_TRUE(f.useSTORDATE);
  // A place is compared whole, so its mask is the path unchanged, with no star added.
  EXPECT_TRUE(f.useLOCDESCR && f.exactLOCDESCR);
  EXPECT_EQ(f.LOCDESCRMask, t.location);
  // A sample's description is sought anywhere in the text, hence a star on both sides, unlike the
  // prefix masks of patient fields.
  EXPECT_EQ(f.DESCRMask, "*abc*");
  EXPECT_TRUE(f.useRNAQ);
  EXPECT_EQ(f.RNAQMin, 1.5);
  EXPECT_FALSE(f.useRIN);
  EXPECT_FALSE(f.useAnalysis);
  // No path, a bare separator and the root folder alone all mean that no place was chosen.
  for (const char* none : {"", "\\", "\\Все\\"}) {
    t.location = Cp(none);
    EXPECT_FALSE(ReadSampleCriteria(t).useLOCDESCR) << none;
  }
}

TEST(SearchCriteria, AnalysisFieldsClearWhenEmptied) {
  AnalysisCriteria c = InitialAnalysisCriteria();
  // Reads into criteria that already exist, so a later read must also switch off what an earlier
  // one switched on. Type selection 3 gives code 2.
  ReadAnalysisFields({3, "1.1.2012-2.2.2012", "x"}, c);
  EXPECT_TRUE(c.useATYPE && c.ATYPE == 2 && c.useADATE && c.useADESCR);
  EXPECT_EQ(c.ADESCRMask, "*x*");
  ReadAnalysisFields({0, "not a date", ""}, c);
  DeriveAnalysisFlags(c);
  EXPECT_FALSE(c.useATYPE || c.useADATE || c.useADESCR);  // cleared means cleared
  EXPECT_FALSE(HasAnalysisCriterion(c));

  EXPECT_EQ(ReadBound("1,5"), 1.5);
  EXPECT_EQ(ReadBound("  -2e3"), -2000);
  // The whole text must be a plain decimal number. The C library's strtod would accept "nan",
  // "inf" and "0x10", and would read "12abc" as 12.
  for (const char* none : {"", "abc", "nan", "inf", ",", "0x10", "12abc"}) EXPECT_EQ(ReadBound(none), NO_VALUE) << none;
  EXPECT_EQ(BoundText(NO_VALUE), "");
  // The shown text is shortened, so reading it back gives 0.123457 and not the original value.
  EXPECT_EQ(BoundText(0.123456789), "0.123457");
}

TEST(SearchCriteria, BoundsDecideWhichSamplesComeBack) {
  SampleRecord none, emptied, meets;
  none.ID = 1;
  emptied.ID = 2, emptied.analyses.resize(1);
  // Emptied results still belong to an analysis, so this sample counts as having one when no
  // criterion is set.
  emptied.analyses[0].RES.fill(-2e30);
  meets.ID = 3, meets.analyses.resize(2);
  // With bounds of 0.5 to 2 on result 37, the first analysis (5.0) falls outside and the second
  // (1.0) inside.
  meets.analyses[0].RES[37] = 5.0, meets.analyses[1].RES[37] = 1.0;
  const std::vector<SampleRecord> found = {none, emptied, meets};
  auto ids = [](const std::vector<SampleRecord>& v) {
    std::vector<std::pair<uint64_t, int>> out;
    for (const auto& s : v) out.emplace_back(s.ID, s.analysisCount());
    return out;
  };
  AnalysisCriteria c = InitialAnalysisCriteria();
  DeriveAnalysisFlags(c);
  // No criterion: every sample with at least one analysis, none without.
  EXPECT_EQ(ids(KeepMatchingAnalyses(found, c)), (std::vector<std::pair<uint64_t, int>>{{2, 1}, {3, 2}}));
  c.RESMin[37] = 0.5, c.RESMax[37] = 2;
  // The flags are derived from the bounds, so they are derived again after a bound changes and
  // before filtering.
  DeriveAnalysisFlags(c);
  const std::vector<SampleRecord> kept = KeepMatchingAnalyses(found, c);
  // The count drops from 2 to 1: analyses that miss the bounds are removed from a kept sample too.
  EXPECT_EQ(ids(kept), (std::vector<std::pair<uint64_t, int>>{{3, 1}}));
  EXPECT_EQ(kept[0].analyses[0].RES[37], 1.0);  // the second, which meets them, not the first
  // A search's own samples are filtered where they lie, with the same result.
  std::vector<SampleRecord> own = found;
  // Moves a copy, so found and kept stay intact for the comparison.
  EXPECT_EQ(ids(KeepMatchingAnalyses(std::move(own), c)), ids(kept));
}

// Which typed criteria the search will not use as meant, and what the page
// says beside them. The search stays as it is.
TEST(SearchCriteria, NotesOnCriteriaThatAreNotUsedAsTyped) {
  // Order is judged by date, not by leading digits: 1.2.2027 to 31.1.2027 is reversed although 1
  // is less than 31. A single date without a range counts as a bad interval.
  const struct {
    const char* text;
    const char* note;
  } intervals[] = {
      {"", ""},
      {"   ", ""},
      {"[1.1.1960 - 4.1.2027]", ""},
      {"[4.1.2027 - 4.1.2027]", ""},  // one day
      {"[4.1.2027 - 1.1.1960]", kNoteReversedInterval},
      {"[2.1.2027 - 1.1.2027]", kNoteReversedInterval},
      {"[1.2.2027 - 31.1.2027]", kNoteReversedInterval},
      {"[00.00.0000 - 1.1.2000]", ""},  // an unknown start is the earliest
      {"4.1.2027", kNoteBadInterval},
      {"вчера", kNoteBadInterval},
  };
  for (const auto& c : intervals) EXPECT_EQ(IntervalNote(Cp(c.text)), c.note) << c.text;

  const char* none = "";
  const struct {
    const char *lo, *hi;
    // The same two texts are judged under both rules. With "семь" and "9", the first is no number
    // under either; "9" is then half a pair for RNAQ and RIN, but a complete criterion for a
    // result.
    const char *paired[2], *single[2];  // RNAQ and RIN; results
  } bounds[] = {
      {"", "", {none, none}, {none, none}},
      {"7,5", "", {kNoteHalfBound, kNoteHalfBound}, {none, none}},
      {"", "9", {kNoteHalfBound, kNoteHalfBound}, {none, none}},
      {"7,5", "9", {none, none}, {none, none}},
      {"7.5", "7.5", {none, none}, {none, none}},
      {"9", "7,5", {kNoteReversedBounds, kNoteReversedBounds}, {kNoteReversedBounds, kNoteReversedBounds}},
      {"семь", "9", {kNoteNotANumber, kNoteHalfBound}, {kNoteNotANumber, none}},
      {"7", "9x", {kNoteHalfBound, kNoteNotANumber}, {none, kNoteNotANumber}},
      {"a", "b", {kNoteNotANumber, kNoteNotANumber}, {kNoteNotANumber, kNoteNotANumber}},
  };
  for (const auto& c : bounds) {
    const BoundNotes p = PairedBoundNotes(Cp(c.lo), Cp(c.hi)), r = ResultBoundNotes(Cp(c.lo), Cp(c.hi));
    EXPECT_EQ(p.lo, c.paired[0]) << c.lo << " " << c.hi;
    EXPECT_EQ(p.hi, c.paired[1]) << c.lo << " " << c.hi;
    EXPECT_EQ(r.lo, c.single[0]) << c.lo << " " << c.hi;
    EXPECT_EQ(r.hi, c.single[1]) << c.lo << " " << c.hi;
  }
  // Days are whole numbers, each bound used alone.
  EXPECT_EQ(DaysBoundNotes("30", "").lo, "");
  EXPECT_EQ(DaysBoundNotes(Cp("месяц"), "").lo, kNoteNotANumber);
  // Although each day bound works alone, two that contradict each other are still noted.
  EXPECT_EQ(DaysBoundNotes("40", "30").hi, kNoteReversedBounds);
}

}  // namespace
}  // namespace kovra
