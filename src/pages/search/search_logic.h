#pragma once
// What the search pages decide without widgets: the patient and sample
// criteria read from their fields, the patient list's entries, the analysis
// criteria of the bound grid, and which found samples a search keeps.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "db/filters.h"
#include "db/records.h"
#include "db/users.h"
#include "pages/shared/patient_pick.h"

namespace kovra {

// The name and birth-date fields are shown (the Part's "personal data").
bool ShowsPersonalFields(RoleFlags role);
// Names and birth dates are read for the user at all: the patient list
// shows them and a pick copies them into the fields. Others get IDs only.
bool SeesPatientNames(RoleFlags role);

// A number as typed, as the analyses editor reads one: a decimal point or
// comma; nullopt for a text that is no number or has a word glued to it.
std::optional<double> ReadTypedNumber(std::string_view text);

// The patient group's fields, as the page holds them (cp1251).
struct PatientCriteriaTexts {
  std::string lname;  // 1003: a last name, or an ID for users who see none
  std::string fname, mname, diagDescr, comment, daysMin, daysMax;
  std::string birth, diagDate;  // interval fields
  int diag = 0;                 // list 1157: 0 none, k for code k − 1
  int sex = 0;                  // radio group: 0 "---", 1 М, 2 Ж (-1 none)
  int status = 0;               // list 1156
};

// What a pick of the patient list wrote into the fields. While a field still
// holds what the pick wrote, it means that: the patient's ID, and texts that
// match themselves literally.
struct PickedPatient {
  bool active = false;
  uint64_t id = 0;
  std::string lname, fname, mname;  // exactly as written (an ID text in lname for users who see no names)
  std::string diagDescr, comment;
};

// Only the fields the user is shown count.
PatientFilter ReadPatientCriteria(const PatientCriteriaTexts& texts, const PatientFieldsShown& shown,
                                  const PickedPatient& picked);

// The sample group's fields.
struct SampleCriteriaTexts {
  int type = 0, source = 0, conditions = 0, form = 0;  // lists: 0 none, k for code k − 1
  std::string sampling, extraction, storage;            // interval fields
  std::string location;                                 // the tree's selected path
  std::string descr, rnaqMin, rnaqMax, rinMin, rinMax;
};

// The analysis group stays off. The location criterion is the place itself.
SampleFilter ReadSampleCriteria(const SampleCriteriaTexts& texts);

// An entry of the patient list: "L F M (ID) [dd.mm.yy]" for users who see
// names, else the ID alone.
std::string PatientListEntry(const PatientRecord& p, bool withNames);

// What the pick left in the fields, for ReadPatientCriteria.
PickedPatient PickedFrom(const PatientPick& pick);

// The analysis group's fields.
struct AnalysisCriteriaTexts {
  int type = 0;            // list 1002: 0 none, k for type k − 1
  std::string date;        // interval field
  std::string descr;       // description mask
};
// Type, date and description from scratch: an emptied entry means no
// criterion. The result bounds of criteria are left as they are.
void ReadAnalysisFields(const AnalysisCriteriaTexts& texts, AnalysisCriteria& criteria);
// A bound as typed: a number, else no bound.
double ReadBound(std::string_view text);
// A bound as shown: "%lg", empty for no bound.
std::string BoundText(double bound);
// The criteria as a search page starts: no criterion at all.
AnalysisCriteria InitialAnalysisCriteria();
// Whether the criteria (flags derived) ask anything of an analysis.
bool HasAnalysisCriterion(const AnalysisCriteria& criteria);

// What a search page shows beside a field whose text does not narrow the
// search as the user meant (UTF-8); empty when the text is used as typed.
// The search itself stays as it is: these only tell.
inline constexpr char kNoteNotANumber[] = "Не число: граница не используется";
inline constexpr char kNoteHalfBound[] = "Нужны обе границы: одна не используется";
inline constexpr char kNoteReversedBounds[] = "«От» больше «до»: ничего не найдется";
inline constexpr char kNoteBadInterval[] = "Дата не распознана: интервал не используется";
inline constexpr char kNoteReversedInterval[] = "Начало позже конца: ничего не найдется";

// A date-interval field.
std::string IntervalNote(std::string_view text);
struct BoundNotes {
  std::string lo, hi;
};
// "от" and "до" of a range the search uses only when both are numbers
// (RNAQ, RIN).
BoundNotes PairedBoundNotes(std::string_view lo, std::string_view hi);
// "от" and "до" each used alone: the days between diagnosis and status
// (whole numbers), a result's bounds (numbers).
BoundNotes DaysBoundNotes(std::string_view lo, std::string_view hi);
BoundNotes ResultBoundNotes(std::string_view lo, std::string_view hi);

// The found samples, each left with the analyses that meet the criteria; a
// sample left without analyses is dropped, so a search without any
// criterion keeps every sample that has at least one analysis. Filtered in
// place: a search's samples (a gigabyte at 200,000) are not copied.
std::vector<SampleRecord> KeepMatchingAnalyses(std::vector<SampleRecord> found, const AnalysisCriteria& criteria);

}  // namespace kovra
