/*
 * Runs the patient list of a page: Fill reads patients and lists them with their IDs as row keys,
 * Selected hands a key back, and Pick reads that patient afresh and writes its texts into the
 * fields. What was written is kept in pick_, so the search can later tell an untouched pick from
 * typed text. Changes to the widgets are made under a WriteGuard on the page's own flag.
 */
#include "pages/shared/PatientPicker.h"

#include "db/login_context.h"
#include "db/patients.h"
#include "frame/Seams.h"
#include "frame/ServiceConnection.h"
#include "frame/WriteGuard.h"
#include "frame/messages.h"
#include "pages/shared/rights.h"

namespace kovra {

namespace ids = patient_fields;

// The role is read once, here; personal_ and shown_ do not follow a later change of the logged-in
// user.
PatientPicker::PatientPicker(QWidget* page, WindowFrame& ui, bool& writing, PatientFieldsPage where, EntryText entry)
    : page_(page), ui_(ui), writing_(writing), entry_(std::move(entry)),
      personal_(May(Login().currentUser.ROLE, Right::SeePersonalData)),
      shown_(PatientFieldsShownTo(Login().currentUser.ROLE, where)) {}

// Users who may read names read the patients on their own connection, as
// their grants allow; the others through the service account, by ID.
bool PatientPicker::Fill(const PatientFilter& filter, bool fullList, Tell tell) {
  WriteGuard guard(writing_);
  const bool quiet = tell == Tell::Quiet;
  // A fill the user asked for empties the list before reading, so a failure leaves it empty. A
  // quiet one touches neither list nor lastListed_ until the patients have been read.
  if (!quiet) {
    ui_.ResetContent(ids::kList);
    lastListed_.reset();
  }
  std::vector<PatientRecord> patients;
  int count = 0, rc = 0;
  if (personal_) {
    MYSQL* c = UserConnection(quiet ? Restored::Quiet : Restored::Say);
    rc = c ? SelectPatients(filter, c, patients, count) : -1;
  } else {
    DbConnection service;
    if (quiet ? !OpenServiceConnection(service) : !OpenService(page_, service, msg::kNoUserData)) return false;
    rc = SelectPatients(filter, service.get(), patients, count);
  }
  if (rc != 0) {
    if (!quiet) MessageBox(page_, QString::fromUtf8(msg::kNoUserData));
    return false;
  }
  lastListed_.reset();
  std::vector<ListEntry> entries;
  entries.reserve(patients.size());
  for (const PatientRecord& p : patients) entries.push_back({entry_(p, personal_, fullList), static_cast<int64_t>(p.ID)});
  ui_.SetEntries(ids::kList, std::move(entries));
  // back() must not be called on an empty vector; with no patients lastListed_ stays unset.
  if (!patients.empty()) lastListed_ = patients.back().ID;
  return true;
}

void PatientPicker::SelectPickedOr(int64_t fallbackId) {
  WriteGuard guard(writing_);
  // The whole list is scanned because the picked patient wins even when the fallback stands above
  // it. If neither is listed, -1 clears the selection.
  int picked = -1, fallback = -1;
  for (int i = 0; i < ui_.Count(ids::kList); ++i) {
    const int64_t key = ui_.ItemKey(ids::kList, i);
    if (pick_.id && key == static_cast<int64_t>(*pick_.id)) picked = i;
    if (key == fallbackId) fallback = i;
  }
  ui_.SetSelection(ids::kList, picked >= 0 ? picked : fallback);
}

std::optional<uint64_t> PatientPicker::Selected() const {
  const int sel = ui_.Selection(ids::kList);
  if (sel < 0) return std::nullopt;
  return static_cast<uint64_t>(ui_.ItemKey(ids::kList, sel));
}

namespace {

bool Read(QWidget* page, uint64_t id, PatientRecord& p) {
  switch (LookUpPatient(id, p)) {
    case PatientLookup::Found: return true;
    case PatientLookup::NoConnection: return false;  // told already
    case PatientLookup::Refused: MessageBox(page, QString::fromUtf8(msg::kNoPatientData)); return false;
    case PatientLookup::NotFound: break;
  }
  MessageBox(page, "Пациент не найден в базе данных: возможно, его удалил другой пользователь.");
  return false;
}

}  // namespace

bool PatientPicker::StillThere(uint64_t id) {
  PatientRecord p;
  return Read(page_, id, p);
}

std::optional<PatientRecord> PatientPicker::Pick(uint64_t id) {
  PatientRecord p;
  if (!Read(page_, id, p)) return std::nullopt;
  // The old pick is dropped only after the new patient has been read, so a failed read leaves both
  // fields and pick as they were.
  pick_ = {};
  pick_.id = id;
  WriteGuard guard(writing_);
  for (PickedText& t : PickedPatientTexts(p, shown_)) {
    // A text without a field on this page is not remembered, so pick_ holds just what was really
    // written.
    if (!ui_.Has(t.id)) continue;
    ui_.SetText(t.id, t.text);
    t.text = ui_.Text(t.id);  // as the field holds it
    pick_.fields.emplace(t.id, std::move(t));
  }
  return p;
}

}  // namespace kovra
