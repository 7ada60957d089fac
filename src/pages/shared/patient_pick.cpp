/*
 * Builds the texts that picking a patient puts into the selection fields, and later tells whether
 * a field still holds them. The comparison is by exact text, so one edited character ends the
 * match.
 */
#include "pages/shared/patient_pick.h"

#include "controls/date_text.h"

namespace kovra {

namespace ids = patient_fields;

bool DateKnown(const DbDate& d) { return d.year != 0 && d.month != 0 && d.day != 0; }

std::vector<PickedText> PickedPatientTexts(const PatientRecord& p, bool personal) {
  // One date fills both ends of the interval.
  auto interval = [](const DbDate& d) { return DateKnown(d) ? SetIntervalFieldText(d, d) : std::string(); };
  std::vector<PickedText> out;
  if (personal) {
    out.push_back({ids::kLName, p.LNAME, p.LNAME});
    out.push_back({ids::kFName, p.FNAME, p.FNAME});
    out.push_back({ids::kMName, p.MNAME, p.MNAME});
  } else {
    // No stored text goes with the ID, so StoredIfHeld never offers it as a last name.
    out.push_back({ids::kLName, std::to_string(p.ID), std::nullopt});
  }
  out.push_back({ids::kDiagDescr, p.DIAG_DESCR, p.DIAG_DESCR});
  out.push_back({ids::kComment, p.COMMENT, p.COMMENT});
  if (personal) out.push_back({ids::kBirth, interval(p.BDATE), std::nullopt});
  out.push_back({ids::kDiagDate, interval(p.DIAG_DATE), std::nullopt});
  return out;
}

std::string PatientPick::Written(int id) const {
  auto it = fields.find(id);
  return it == fields.end() ? std::string() : it->second.text;
}

// Before a pick nothing is held, not even an empty field.
bool PatientPick::Holds(int id, std::string_view now) const { return this->id && now == Written(id); }

std::optional<std::string> PatientPick::StoredIfHeld(int id, std::string_view now) const {
  auto it = fields.find(id);
  if (!this->id || it == fields.end() || now != it->second.text) return std::nullopt;
  return it->second.stored;
}

}  // namespace kovra
