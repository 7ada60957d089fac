// A selection field a role does not see never narrows a patient list, on
// any page that has one, and a pick never writes into it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "config/cp1251.h"
#include "db/users.h"
#include "pages/patients/patients_logic.h"
#include "pages/samples/samples_edit_logic.h"
#include "pages/search/search_logic.h"
#include "pages/shared/patient_pick.h"

namespace kovra {
namespace {

using Page = PatientFieldsPage;
using Shown = PatientFieldsShown;

// The demo roles, in the order of the table's columns.
const RoleFlags kRoles[] = {
    NormaliseRoleFlags(PRIV_SUPERUSER),                                                                   // ivanova
    NormaliseRoleFlags(PRIV_ADD_PATIENTS | PRIV_EDIT_PATIENT_STATUS | PRIV_EDIT_PATIENT_ANY | PRIV_VIEW_USERS),  // smirnova
    PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL,  // petrov
    PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL,                                               // sokolova
    PRIV_VIEW_ALL_NONPERSONAL | PRIV_VIEW_USERS,                                                          // volkov
    PRIV_ADD_ANALYSES,                                                                                    // kuznetsov
    PRIV_VIEW_USERS,                                                                                      // orlov
};

// Each row gives one field of one page against the seven roles. The columns follow the order of
// kRoles, so a role added or moved there needs the same change in every row.
TEST(HiddenFields, WhatEachDemoRoleIsShown) {
  struct Row {
    Page page;
    const char* field;
    // A pointer to member lets one loop read whichever flag the row names.
    bool Shown::*member;
    const char* roles;  // x where the field shows
  } rows[] = {
      //                                                iv sm pe so vo ku or
      {Page::kPatients, "id", &Shown::id,                ".  .  .  .  .  .  ."},
      {Page::kPatients, "names", &Shown::names,          "x  x  .  .  .  .  ."},
      {Page::kPatients, "birth", &Shown::birth,          "x  x  .  .  .  .  ."},
      {Page::kPatients, "diagDate", &Shown::diagDate,    "x  x  x  x  x  .  ."},
      {Page::kPatients, "diagDescr", &Shown::diagDescr,  "x  x  x  x  x  .  ."},
      {Page::kPatients, "comment", &Shown::comment,      "x  x  x  x  x  .  ."},
      {Page::kPatients, "diag", &Shown::diag,            "x  x  x  x  x  .  ."},
      {Page::kPatients, "sex", &Shown::sex,              "x  x  x  x  x  .  ."},
      {Page::kPatients, "status", &Shown::status,        ".  .  .  .  .  .  ."},
      {Page::kPatients, "days", &Shown::days,            "x  x  x  x  x  .  ."},
      {Page::kSamplesEditor, "id", &Shown::id,           ".  .  x  x  x  x  x"},
      {Page::kSamplesEditor, "names", &Shown::names,     "x  x  .  .  .  .  ."},
      {Page::kSamplesEditor, "birth", &Shown::birth,     "x  x  .  .  .  .  ."},
      {Page::kSamplesEditor, "diagDate", &Shown::diagDate, "x  x  .  .  .  .  ."},
      {Page::kSamplesEditor, "diagDescr", &Shown::diagDescr, "x  x  .  .  .  .  ."},
      {Page::kSamplesEditor, "comment", &Shown::comment, "x  x  .  .  .  .  ."},
      {Page::kSamplesEditor, "diag", &Shown::diag,       ".  .  .  .  .  .  ."},
      {Page::kSamplesEditor, "days", &Shown::days,       ".  .  .  .  .  .  ."},
      {Page::kSampleSearch, "id", &Shown::id,            ".  .  x  x  x  x  x"},
      {Page::kSampleSearch, "names", &Shown::names,      "x  x  .  .  .  .  ."},
      {Page::kSampleSearch, "diagDescr", &Shown::diagDescr, "x  x  .  .  .  .  ."},
      {Page::kSampleSearch, "comment", &Shown::comment,  "x  x  .  .  .  .  ."},
      {Page::kSampleSearch, "diag", &Shown::diag,        "x  x  .  .  .  .  ."},
      {Page::kSampleSearch, "sex", &Shown::sex,          "x  x  .  .  .  .  ."},
      {Page::kSampleSearch, "status", &Shown::status,    "x  x  .  .  .  .  ."},
      {Page::kSampleSearch, "days", &Shown::days,        "x  x  .  .  .  .  ."},
  };
  for (const Row& r : rows) {
    std::string got;
    // The separator precedes each mark but the first, so seven roles give 7 + 6 * 2 = 19
    // characters, and the rows above must match to the space. Building the whole row before
    // comparing lets a failure show every role at once.
    for (RoleFlags role : kRoles) got += std::string(got.empty() ? "" : "  ") + (PatientFieldsShownTo(role, r.page).*r.member ? "x" : ".");
    EXPECT_EQ(got, r.roles) << static_cast<int>(r.page) << " " << r.field;
  }
}

// Every field filled in: a criterion is on exactly when its field shows.
void ExpectCriteriaOfShownFields(const PatientFilter& f, const Shown& s) {
  // Equality checks both directions: a hidden field with text in it must leave its criterion off,
  // and a shown one must not be dropped. Any nonzero flag counts as on.
  EXPECT_EQ(f.useID != 0, s.id);
  EXPECT_EQ(f.useNames != 0, s.names);
  EXPECT_EQ(f.useBDATE != 0, s.birth);
  EXPECT_EQ(f.useDIAG_DATE != 0, s.diagDate);
  EXPECT_EQ(f.useDIAG_DESCR != 0, s.diagDescr);
  EXPECT_EQ(f.useCOMMENT != 0, s.comment);
  EXPECT_EQ(f.useDIAG != 0, s.diag);
  EXPECT_EQ(f.useSEX != 0, s.sex);
  EXPECT_EQ(f.useCUR_STATUS != 0, s.status);
  EXPECT_EQ(f.useStatusDays != 0, s.days);
}

// Takes every role through the three filter builders, then checks what a pick writes on the
// samples editor and the sample search.
TEST(HiddenFields, OnlyShownFieldsNarrowAndOnlyShownFieldsArePicked) {
  PatientRecord p;
  // The id 7 is also the text a pick must write into the surname field when the id shows without
  // the names, so it has to differ from the surname.
  p.ID = 7, p.LNAME = Cp("Иванов"), p.FNAME = Cp("Пётр"), p.MNAME = Cp("Ильич"), p.BDATE = {1958, 4, 12};
  p.DIAG_DESCR = Cp("M2"), p.COMMENT = Cp("К-1"), p.DIAG_DATE = {2011, 3, 14};
  // Only the flags of the built filters are read and no list is queried, so these ranges just have
  // to be valid input.
  const char* birth = "1.1.1950-31.12.1960";
  const char* diagDate = "1.1.2011-31.12.2011";
  for (size_t r = 0; r < std::size(kRoles); ++r) {
    SCOPED_TRACE("demo role " + std::to_string(r));
    {
      SCOPED_TRACE("patients page");
      const Shown shown = PatientFieldsShownTo(kRoles[r], Page::kPatients);
      // Everything is filled in, even what this role does not see, so a criterion that stays off
      // can only be off because of shown.
      PatientFilterTexts t{"7", Cp("П"), Cp("И"), birth, diagDate, "M2", Cp("К-1"), "1", "900", 1, 1};
      ExpectCriteriaOfShownFields(BuildPatientFilter(t, shown), shown);
    }
    {
      SCOPED_TRACE("samples editor");
      const Shown shown = PatientFieldsShownTo(kRoles[r], Page::kSamplesEditor);
      PatientSelection s;
      // The surname box gets a number because it doubles as the id box for roles that see ids and
      // no names. For roles that see names the same 7 counts as name text.
      s.lname.text = "7", s.fname.text = Cp("П"), s.mname.text = Cp("И"), s.birth = birth, s.diagDate = diagDate;
      s.diagDescr.text = "M2", s.comment.text = Cp("К-1");
      ExpectCriteriaOfShownFields(BuildSamplesPatientFilter(s, shown), shown);
    }
    {
      SCOPED_TRACE("sample search");
      const Shown shown = PatientFieldsShownTo(kRoles[r], Page::kSampleSearch);
      PatientCriteriaTexts t{"7", Cp("П"), Cp("И"), "M2", Cp("К-1"), "1", "900", birth, diagDate, 1, 1, 1};
      // The empty pick leaves the typed texts as the only source of criteria.
      ExpectCriteriaOfShownFields(ReadPatientCriteria(t, shown, PickedPatient{}), shown);
    }
    for (Page page : {Page::kSamplesEditor, Page::kSampleSearch}) {
      const Shown shown = PatientFieldsShownTo(kRoles[r], page);
      // The surname field is visible for either of two reasons: the names show, or the id is shown
      // in its place.
      const std::map<int, bool> fieldShown = {
          {patient_fields::kLName, shown.names || shown.id}, {patient_fields::kFName, shown.names},
          {patient_fields::kMName, shown.names},             {patient_fields::kBirth, shown.birth},
          {patient_fields::kDiagDate, shown.diagDate},       {patient_fields::kDiagDescr, shown.diagDescr},
          {patient_fields::kComment, shown.comment}};
      size_t written = 0;
      for (const PickedText& t : PickedPatientTexts(p, shown)) {
        // at() throws for an id missing from the map, so a pick that writes into an unlisted field
        // fails the test as well.
        EXPECT_TRUE(fieldShown.at(t.id)) << "a pick writes into hidden field " << t.id;
        // Where the id shows without the names, the surname field must receive 7; the surname
        // there would reveal what the role may not see. For other fields and roles the condition
        // is false.
        EXPECT_FALSE(shown.id && !shown.names && t.id == patient_fields::kLName && t.text != "7");
        ++written;
      }
      size_t visible = 0;
      for (const auto& [id, on] : fieldShown) visible += on;
      // Each field written was found to be visible, so equal counts mean none was left out. In the
      // samples editor a role that sees the names gets all 7 fields, and one that sees only the id
      // gets 1.
      EXPECT_EQ(written, visible);  // and into every field that shows
    }
  }
}

}  // namespace
}  // namespace kovra
