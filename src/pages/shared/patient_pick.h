#pragma once
// A patient picked from a patient list: the texts the pick writes into the
// page's selection fields, and what they mean while the fields still hold
// them. The samples editor and the sample search page share the field ids.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.h"
#include "db/users.h"

namespace kovra {

namespace patient_fields {
enum : int {
  kList = 1000, kBirth = 1001, kLName = 1003, kFName = 1007, kMName = 1008, kDiagDescr = 1009,
  kDiagDate = 1011, kComment = 1017,
};
}  // namespace patient_fields

// The pages where a role may see a patient selection only in part.
enum class PatientFieldsPage { kPatients, kSamplesEditor, kSampleSearch };

// The selection fields a role is shown on a page, from the rights table. A
// filter reads only these and a pick writes only these: a hidden field
// never narrows a list.
struct PatientFieldsShown {
  bool id = false;     // the last-name field takes a patient's ID
  bool names = false;  // last, first and middle name
  bool birth = false, diagDate = false, diagDescr = false, comment = false;
  bool diag = false, sex = false, status = false, days = false;
  bool operator==(const PatientFieldsShown&) const = default;
};
PatientFieldsShown PatientFieldsShownTo(RoleFlags role, PatientFieldsPage page);

// A date whose parts are all set (0-0-0 and 0-0-2012 are unknown).
bool DateKnown(const DbDate& d);

// What picking a patient writes: control id, text, and the stored text it
// came from when that text is to match literally. Only into shown fields:
// names where they show, else the ID where the last-name field takes one;
// an unknown date leaves its interval empty.
struct PickedText {
  int id;
  std::string text;
  std::optional<std::string> stored;
};
std::vector<PickedText> PickedPatientTexts(const PatientRecord& p, const PatientFieldsShown& shown);

// What the last pick left in the fields.
struct PatientPick {
  std::optional<uint64_t> id;
  std::map<int, PickedText> fields;  // text as the field holds it after the pick

  // The text the pick wrote into a field; empty when it wrote none.
  std::string Written(int id) const;
  // Whether the field holds what the pick wrote there (or, when it wrote
  // nothing there, is empty).
  bool Holds(int id, std::string_view now) const;
  // The stored text a field still holding the pick's text came from.
  std::optional<std::string> StoredIfHeld(int id, std::string_view now) const;
};

}  // namespace kovra
