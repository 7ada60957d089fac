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

namespace kovra {

namespace patient_fields {
enum : int {
  kList = 1000, kBirth = 1001, kLName = 1003, kFName = 1007, kMName = 1008, kDiagDescr = 1009,
  kDiagDate = 1011, kComment = 1017,
};
}  // namespace patient_fields

// A date whose parts are all set (0-0-0 and 0-0-2012 are unknown).
bool DateKnown(const DbDate& d);

// What picking a patient writes: control id, text, and the stored text it
// came from when that text is to match literally. Names and the birth date
// only for those who see personal data (the others get the ID in the
// last-name field); an unknown date leaves its interval empty.
struct PickedText {
  int id;
  std::string text;
  std::optional<std::string> stored;
};
std::vector<PickedText> PickedPatientTexts(const PatientRecord& p, bool personal);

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
