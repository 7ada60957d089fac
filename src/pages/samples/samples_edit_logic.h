#pragma once
// What the samples editor decides without widgets: the patient filter built
// from the selection group, the combo and navigator texts, which controls a
// privilege shows, and how the sample fields are read back into the edited
// sample. Texts are cp1251 unless said otherwise.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/filters.h"
#include "db/records.h"
#include "db/users.h"
#include "pages/shared/patient_pick.h"

namespace kovra {

// Controls of the samples editor.
namespace samples_ids {
enum : int {
  kPatientGroup = 1026, kLNameLabel = 1022, kLName = 1003, kFNameLabel = 1023, kFName = 1007,
  kMNameLabel = 1024, kMName = 1008, kBirthLabel = 1021, kBirth = 1001, kDiagDateLabel = 1027,
  kDiagDate = 1011, kDiagDescrLabel = 1025, kDiagDescr = 1009, kCommentLabel = 1028, kComment = 1017,
  kMark1 = 1151, kMark2 = 1152, kMark3 = 1153, kMark4 = 1154, kMark5 = 1155,
  kPatients = 1000, kClearPatient = 1079, kLoad = 1006,
  kSampleGroup = 1157, kPrevious = 1081, kNavigator = 1156, kNext = 1080,
  kTypeLabel = 1165, kType = 1163, kSourceLabel = 1168, kSource = 1164,
  kSDateLabel = 1075, kSDate = 1076, kRDateLabel = 1082, kRDate = 1083,
  kRnaqLabel = 1084, kRnaq = 1085, kRinLabel = 1086, kRin = 1087,
  kStorDateLabel = 1088, kStorDate = 1089, kLocTypeLabel = 1169, kLocType = 1166,
  kFormLabel = 1170, kForm = 1167, kClearSample = 1090, kAnalyses = 1010,
  kTreeLabel = 1158, kTree = 1150, kDescrLabel = 1077, kDescr = 1078,
  kDelete = 1002, kAdd = 1004, kSave = 1005, kHistory = 1199, kLabels = 1200,
};
}  // namespace samples_ids

// Who sees patients' names and birth dates here: the holders of the bits
// that show them on this page (the users' bits) and on the patients page
// (editing any patient). Everyone else finds patients by ID.
bool SeesPersonalData(RoleFlags role);

// Whether this user's changes of the fields are refused (the sample just
// added is the user's own).
bool RestrictedSampleUser(RoleFlags role, bool justAdded);

// A field of the patient-selection group. `picked` holds the stored text the
// field was written from when a patient was picked and the field still
// shows it: that text then matches literally, so it always finds itself.
struct PatientField {
  std::string text;
  std::optional<std::string> picked;
};

struct PatientSelection {
  PatientField lname;   // 1003: the patient's ID for those who do not see personal data
  PatientField fname, mname;
  std::string birth, diagDate;  // interval fields
  PatientField diagDescr, comment;
};

// The filter of the selection group. Names match as prefixes, the
// description and the comment anywhere in the stored text ("*" and "?" as in
// the name masks); the dates are intervals of six numbers. Only the fields
// the user is shown count. Users who do not see personal data are found by
// ID: a text that is not a number gives ID 0, which no patient has.
PatientFilter BuildSamplesPatientFilter(const PatientSelection& s, const PatientFieldsShown& shown);

// A mask that matches exactly the text (and, where the text holds "*", "?"
// or "+", any character in their place).
std::string LiteralMask(std::string_view text);

// The patient combo's entry: names, ID and birth date (two blanks before the
// parenthesis in the full list, one in a filtered one), or the ID alone.
std::string PatientEntryText(const PatientRecord& p, bool personal, bool fullList);
// The navigator's entry "position/count: ID" (position from 1; "новый" for
// a new record, which has no ID before its first save).
std::string NavigatorText(int index, int count, uint64_t sampleId);

// Numbers in the sample fields: as "%lg" writes them where that reads back
// as the same number, else the shortest text that does.
std::string NumberText(double v);
// Blanks around, a decimal point or comma; an empty text is 0. nullopt for
// anything else, a NaN or an infinity.
std::optional<double> NumberFromText(std::string_view text);

// Which controls show, for the privileges, whether the page holds a sample
// and new-record mode: every control the rule touches, with its state.
// Controls not listed keep the state they have.
std::map<int, bool> SampleControlsShown(RoleFlags role, bool hasSample, bool newRecordMode);

// The sample fields as the controls hold them: the selected entries of the
// four code combos (-1 for none) and the texts of the dates and numbers.
struct SampleFieldTexts {
  int TYPE = -1, SOURCETYPE = -1, LOCTYPE = -1, SFORM = -1;
  std::string SDATE, RDATE, STORDATE, RNAQ, RIN;
  bool operator==(const SampleFieldTexts&) const = default;
};

// Entries in the four code combos.
struct SampleComboCounts {
  int TYPE = 0, SOURCETYPE = 0, LOCTYPE = 0, SFORM = 0;
};

// What showing the sample writes: a code with no entry selects none; 0-0-0
// shows as 1.1.1900.
SampleFieldTexts SampleFieldsOf(const SampleRecord& s, const SampleComboCounts& counts);

// The fields in the order they are read: the four codes, the three dates,
// the two numbers.
enum class SampleField { TYPE, SOURCETYPE, LOCTYPE, SFORM, SDATE, RDATE, STORDATE, RNAQ, RIN, kNone };

struct FieldsRead {
  SampleField refused = SampleField::kNone;  // the first changed field of a restricted user
  bool dateRefused() const {
    return refused == SampleField::SDATE || refused == SampleField::RDATE || refused == SampleField::STORDATE;
  }
};

// Takes the fields into the record, in reading order. A field that still
// shows what `shown` wrote keeps the stored value (an unknown date stays
// unknown); a combo without a selection keeps its code; a date text that
// does not read gives 0-0-0; a number that does not read keeps the value.
// For a restricted user the first field whose value would change stops the
// reading and is reported; the fields after it are not taken.
FieldsRead ReadSampleFieldTexts(const SampleFieldTexts& now, const SampleFieldTexts& shown, bool restricted,
                                SampleRecord& record);

// Why the fields cannot be saved (UTF-8), naming the first field the user
// changed whose text is no date (31.4.2012 included) or no number in range;
// empty when they can.
std::string SampleFieldsProblem(const SampleFieldTexts& now, const SampleFieldTexts& shown);
// The same for one date field under its caption (UTF-8).
std::string DateFieldProblem(const char* caption, const std::string& text, const std::string& was);

// Why a description (a sample's or an analysis's DESCR, a TEXT column) cannot
// be stored: longer than the column holds, which the server would refuse
// without saying why to the user (cp1251; empty when it can).
std::string DescriptionProblem(std::string_view descr);

}  // namespace kovra
