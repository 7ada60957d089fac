/*
 * Settles which patient selection fields a role sees on a page, builds the texts a pick writes
 * into them, and later tells whether a field still holds its text. PickedPatientTexts follows the
 * flags from PatientFieldsShownTo, so a hidden field gets no text.
 */
#include "pages/shared/patient_pick.h"

#include "controls/date_text.h"
#include "pages/shared/rights.h"

namespace kovra {

namespace ids = patient_fields;

bool DateKnown(const DbDate& d) { return d.year != 0 && d.month != 0 && d.day != 0; }

PatientFieldsShown PatientFieldsShownTo(RoleFlags role, PatientFieldsPage page) {
  const bool personal = May(role, Right::SeePersonalData);
  PatientFieldsShown s;
  // Names and birth date depend on this one right on all three pages; the switch sets the rest,
  // and flags it does not touch stay false.
  s.names = s.birth = personal;
  switch (page) {
    case PatientFieldsPage::kPatients: {
      // Diagnosis, comment and the day count go with the patient details.
      const bool details = personal || May(role, Right::SeePatientDetails);
      s.diagDate = s.diagDescr = s.comment = s.diag = s.sex = s.days = details;
      break;
    }
    // Here the whole selection group goes with personal data; the others
    // type an ID into the last-name field.
    case PatientFieldsPage::kSamplesEditor:
      s.id = !personal;
      s.diagDate = s.diagDescr = s.comment = personal;
      break;
    case PatientFieldsPage::kSampleSearch:
      s.id = !personal;
      s.diagDate = s.diagDescr = s.comment = s.diag = s.sex = s.status = s.days = personal;
      break;
  }
  return s;
}

std::vector<PickedText> PickedPatientTexts(const PatientRecord& p, const PatientFieldsShown& shown) {
  // A known date becomes an interval that starts and ends on that day.
  auto interval = [](const DbDate& d) { return DateKnown(d) ? SetIntervalFieldText(d, d) : std::string(); };
  std::vector<PickedText> out;
  if (shown.names) {
    out.push_back({ids::kLName, p.LNAME, p.LNAME});
    out.push_back({ids::kFName, p.FNAME, p.FNAME});
    out.push_back({ids::kMName, p.MNAME, p.MNAME});
  } else if (shown.id) {
    // No stored text goes with the ID, so StoredIfHeld gives nothing for it.
    out.push_back({ids::kLName, std::to_string(p.ID), std::nullopt});
  }
  if (shown.diagDescr) out.push_back({ids::kDiagDescr, p.DIAG_DESCR, p.DIAG_DESCR});
  if (shown.comment) out.push_back({ids::kComment, p.COMMENT, p.COMMENT});
  if (shown.birth) out.push_back({ids::kBirth, interval(p.BDATE), std::nullopt});
  if (shown.diagDate) out.push_back({ids::kDiagDate, interval(p.DIAG_DATE), std::nullopt});
  return out;
}

std::string PatientPick::Written(int id) const {
  auto it = fields.find(id);
  return it == fields.end() ? std::string() : it->second.text;
}

// Without a picked patient nothing is held, not even an empty field. this-> is needed because the
// parameter id hides the member.
bool PatientPick::Holds(int id, std::string_view now) const { return this->id && now == Written(id); }

// An empty answer can also mean the text is still held but was written without a stored one, as
// dates are.
std::optional<std::string> PatientPick::StoredIfHeld(int id, std::string_view now) const {
  auto it = fields.find(id);
  if (!this->id || it == fields.end() || now != it->second.text) return std::nullopt;
  return it->second.stored;
}

}  // namespace kovra
