// The samples editor's patient selection: the list of patients filtered by
// the selection group, picking one and loading its samples.
#include "db/combined.h"
#include "db/login_context.h"
#include "frame/Seams.h"
#include "frame/ServiceConnection.h"
#include "frame/WriteGuard.h"
#include "frame/messages.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/shared/rights.h"

namespace kovra {
namespace {
using namespace samples_ids;

// OnClearPatient blanks exactly these, and they are the same seven fields ReadSelection reads. A
// selection field missing here would keep its text after a clear and go on narrowing the list at
// the next filter change.
constexpr int kSelectionFields[] = {kBirth, kLName, kFName, kMName, kDiagDescr, kDiagDate, kComment};

}  // namespace

void WCDMain2_SamplesEdit::FillPatientList(PatientPicker::Tell tell) {
  PatientFilter all;
  InitPatientFilter(all);
  picker_.Fill(all, true, tell);
  picker_.SelectPickedOr(-1);
}

PatientSelection WCDMain2_SamplesEdit::ReadSelection() const {
  auto field = [&](int id) {
    const std::string text = ui.Text(id);
    return PatientField{text, picker_.pick().StoredIfHeld(id, text)};
  };
  // Filled by position, so the order must follow PatientSelection's members. The two dates go as
  // plain text; the other five carry along what the picked patient holds for them.
  return {field(kLName), field(kFName), field(kMName), ui.Text(kBirth), ui.Text(kDiagDate),
          field(kDiagDescr), field(kComment)};
}

void WCDMain2_SamplesEdit::OnPatientFilterChanged() {
  // OnClearPatient holds updating_ while it blanks the fields; a change reported then must not
  // refill the list from a half-cleared selection.
  if (updating_) return;
  picker_.Fill(BuildSamplesPatientFilter(ReadSelection(), picker_.shown()), false);
  picker_.SelectPickedOr(picker_.lastListed() ? static_cast<int64_t>(*picker_.lastListed()) : -1);
}

// False when the patient is gone (the list is read again).
bool WCDMain2_SamplesEdit::PickPatient(uint64_t id) {
  // The list is refilled whether or not the pick succeeded, so a patient that is gone also drops
  // out of the combo.
  const bool picked = picker_.Pick(id).has_value();
  OnPatientFilterChanged();
  return picked;
}

void WCDMain2_SamplesEdit::OnPatientSelected(int index) {
  // The picker calls below change the combo's selection themselves; without this flag such a
  // change could come back here and ask the save question again.
  if (selectingPatient_) return;
  WriteGuard guard(selectingPatient_);
  // The key is read before anything can refill the combo, after which the same index may stand for
  // another patient.
  const int64_t chosen = ui.ItemKey(kPatients, index);
  if (!SettleChanges()) {
    // The user stayed, so the combo returns to the patient whose samples are still shown.
    picker_.SelectPickedOr(-1);
    return;
  }
  justAdded_ = false;
  SetSampleCaption(false);
  if (PickPatient(static_cast<uint64_t>(chosen))) LoadPatientSamples();
}

void WCDMain2_SamplesEdit::OnLoadSamples() {
  if (!SettleChanges()) return;
  justAdded_ = false;
  SetSampleCaption(false);
  // With no patient selected the load still goes on, using the selection fields as they are typed.
  if (const auto selected = picker_.Selected(); selected && !PickPatient(*selected)) return;
  LoadPatientSamples();
}

void WCDMain2_SamplesEdit::LoadPatientSamples() {
  justAdded_ = false;
  newRecord_ = false;
  // Emptied before the read, so a missing right or a failed query leaves no samples instead of the
  // previous patient's.
  samples_.clear();
  const PatientFilter pf = BuildSamplesPatientFilter(ReadSelection(), picker_.shown());
  DbConnection service;
  if (May(role_, Right::ReadSamples) && OpenService(this, service, msg::kNoAnalysisData)) {
    SampleFilter sf;
    ClearSampleFilter(sf);
    sf.LOCDESCRMask = sf.DESCRMask = "*";
    std::vector<SampleRecord> found;
    std::vector<PatientRecord> patients;
    int sampleCount = 0, patientCount = 0;
    if (SelectCombined(service.get(), pf, sf, found, sampleCount, patients, patientCount) != 0)
      MessageBox(this, QString::fromUtf8(msg::kNoAnalysisData));
    else
      samples_ = std::move(found);  // the patients' names are not kept
  }
  current_ = 0;
  RefillNavigator();
  ShowCurrentSample();
  // Cleared only after the sample is shown, so that filling the fields cannot leave a freshly
  // loaded sample marked as changed.
  modified_ = false;
  UpdateVisibility();
}

void WCDMain2_SamplesEdit::OnClearPatient() {
  if (!SettleChanges()) return;
  {
    WriteGuard guard(updating_);
    for (int id : kSelectionFields) ui.SetText(id, "");
  }
  // The pick has to go before the refill, which would otherwise select the same patient again.
  picker_.Forget();
  FillPatientList();
  ui.SetSelection(kPatients, -1);
  UnloadSamples();
}

}  // namespace kovra
