#pragma once
// What the patients page and the patient editor decide without widgets:
// the filter from the field texts, the row texts by privilege, which
// controls a privilege shows, what the editor's OK copies and what the page
// then stores, and the comment and card number that share COMMENT.
// Texts are cp1251 unless said otherwise.
#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "controls/column_sort.h"
#include "db/filters.h"
#include "db/records.h"
#include "db/users.h"
#include "pages/shared/patient_pick.h"

namespace kovra {

// The controls of the patients page, by name.
namespace patients_ids {
enum : int {
  kList = 1004, kAdd = 1002, kDelete = 1005, kEdit = 1006, kHistory = 1199,
  kFilterGroup = 1026, kLNameLabel = 1022, kLName = 1003, kFNameLabel = 1023, kFName = 1007,
  kMNameLabel = 1024, kMName = 1008, kBirthLabel = 1021, kBirth = 1001, kDiagDateLabel = 1027, kDiagDate = 1011,
  kDescrLabel = 1025, kDescr = 1009, kCommentLabel = 1028, kComment = 1017,
  kDiagGroup = 1146, kDiagNone = 1010, kDiag0 = 1012, kDiag1 = 1013,
  kSexGroup = 1147, kSexNone = 1014, kMale = 1015, kFemale = 1016,
  kDaysLabel = 1029, kDaysMin = 1020, kDaysToLabel = 1031, kDaysMax = 1030,
  kMark1 = 1151, kMark2 = 1152, kMark3 = 1153, kMark4 = 1154, kMark5 = 1155,  // the "*" beside the mask fields
};
}  // namespace patients_ids

// The controls of the patient editor, by name.
namespace patient_edit_ids {
enum : int {
  kCardLabel = 1036, kCard = 1035, kLNameLabel = 1022, kLName = 1003, kFNameLabel = 1023, kFName = 1007,
  kMNameLabel = 1024, kMName = 1008, kSexGroup = 1147, kMale = 1014, kFemale = 1015,
  kBirthLabel = 1021, kBirth = 1001, kDiagDateLabel = 1027, kDiagDate = 1011,
  kDiagGroup = 1146, kDiag0 = 1010, kDiag1 = 1012, kDiag2 = 1013, kDiag3 = 1016, kDescrLabel = 1025, kDescr = 1009,
  kStatusGroup = 1148, kStatus0 = 1019, kStatus1 = 1020, kStatus2 = 1030, kStatus3 = 1031, kStatus4 = 1032,
  kStatus5 = 1033, kStatus6 = 1034, kStatusDateLabel = 1029, kStatusDate = 1018, kCommentLabel = 1028, kComment = 1017,
  kDocumentsGroup = 1162, kDocuments = 1161, kAddDoc = 1005, kDeleteDoc = 1006, kExtractDoc = 1026,
  kOk = 1002, kCancel = 1004, kHistory = 1199,
};
}  // namespace patient_edit_ids

// ---- The page's filter ----

struct PatientFilterTexts {
  std::string lname, fname, mname;          // trimmed in place
  std::string birthInterval, diagInterval;  // interval field texts
  std::string diagDescr, comment;           // trimmed in place
  std::string daysMin, daysMax;
  int diagIndex = 0;  // 0 "не использ.", then DIAG 0 and 1
  int sexIndex = 0;   // 0 "---", 1 "М", 2 "Ж"
};

// Names match by prefix ("*" appended unless there), the description and
// the comment anywhere in the stored text ("*" on both sides), so a card
// number finds its patient. "*" and "?" keep their meaning everywhere. Only
// the fields the user is shown count.
PatientFilter BuildPatientFilter(PatientFilterTexts& texts, const PatientFieldsShown& shown);

// A day count typed in a days field: decimal digits alone (blanks around
// them allowed), at most 4294967295. False for anything else.
bool ReadDayCount(std::string_view text, uint32_t& days);

// ---- Rows ----

constexpr int kPatientColumnCount = 9;

// The list's columns with their shares of its width.
const std::vector<ListColumn>& PatientListColumns();

// What a row shows: everything, "---" for the name and birth date, or "---"
// also for sex, diagnosis and diagnosis date.
enum class PatientRowView { Full, NonPersonal, Restricted };

// Full view: PRIV_EDIT_PATIENT_ANY or PRIV_SUPERUSER.
bool HasFullPatientView(RoleFlags role);
PatientRowView RowViewFor(RoleFlags role);

std::string PatientCellText(const PatientRecord& patient, PatientRowView view, int column);

// ---- Comment and card number in COMMENT ----

struct CommentParts {
  std::string comment;
  std::string card;  // after the first 0x01; empty when there is none
};
CommentParts SplitComment(std::string_view COMMENT);
// comment, 0x01, card: the 0x01 also when the card number is empty.
std::string JoinComment(std::string_view comment, std::string_view card);

// ---- Which controls a privilege shows ----

// The page's controls shown for the role (any applicable rule shows).
std::vector<int> PatientsPageShown(RoleFlags role);
// Every control of the page's table.
const std::vector<int>& PatientsPageControls();

bool EditsOnDoubleClick(RoleFlags role);

enum class PatientEditPath {
  None,         // OK changes nothing stored
  FullRewrite,  // the stored patient replaced whole
  StatusOnly,   // status and status date updated
};
// The full rewrite only for PRIV_EDIT_PATIENT_ANY or PRIV_SUPERUSER: the
// grants of the other patient privileges refuse it.
PatientEditPath EditPathFor(RoleFlags role);

// The editor's controls shown for the role (before the surplus radio
// buttons are hidden again).
std::vector<int> PatientEditShown(RoleFlags role, bool newMode);
const std::vector<int>& PatientEditControls();

// A stored patient's documents carry personal data: listed, added, deleted
// and extracted only by those who see it.
bool PatientDocumentsShown(RoleFlags role);

// Radio buttons shown for a code list's count: the first two always.
int DiagnosisButtonsShown(int diagnosisCount);  // 2 … 4
int StatusButtonsShown(int statusCount);        // 2 … 7

// The radio index of a stored code: -1 when it has no button shown.
int RadioIndexOfCode(int32_t code, int buttonsShown);
// The code OK stores: the checked button's index; with none checked (a
// stored code beyond the buttons) the stored code stays.
int32_t CodeOfRadio(int radioIndex, int32_t storedCode);

// What OK copies into the record and what the page then stores of it.
struct PatientEditRules {
  bool copiesPersonal = false;  // names, BDATE, DIAG_DATE, SEX, DIAG, DIAG_DESCR
  bool copiesStatus = false;    // CUR_STATUS, ST_DATE
  bool storesPersonal = false;
  bool storesStatus = false;
  bool storesComment = false;   // the comment and the card number

  // What OK would not store cannot be changed.
  bool personalEditable() const { return copiesPersonal && storesPersonal; }
  bool statusDateEditable() const { return copiesStatus && storesStatus; }
  // A status that OK does not copy is refused with a message instead.
  bool statusButtonsEnabled() const { return !copiesStatus || storesStatus; }
};
PatientEditRules EditRulesFor(RoleFlags role, bool newMode);

// "Пациент %s %s %s [ID=%d]" with the names for full rights, else
// "Пациент [ID=%d]".
std::string PatientEditTitle(const PatientRecord& patient, RoleFlags role);

// What OK stores of a date field: the stored date while the field still
// shows the text the editor wrote for it (an unknown date shows as
// 1.1.1900 and stays unknown), 0-0-0 for an emptied field, else the date
// typed; nullopt when that is no date the server would store.
std::optional<DbDate> DateFieldValue(std::string_view text, std::string_view written, const DbDate& stored);

// A date the server stores as typed: a real calendar day of the years
// 1000 … 9999, or 0.0.0 (no date). Typed in any form ParseDateFieldText reads.
bool IsStorableDate(const DbDate& date);
bool ReadStorableDate(std::string_view text, DbDate& date);

// Why the server would refuse the record's texts (UTF-8), or empty.
std::string PatientTextsProblem(const PatientRecord& patient);
// A comment may not hold 0x01, which ends it and begins the card number
// (UTF-8 text of the problem, or empty).
std::string CommentProblem(std::string_view comment);

}  // namespace kovra
