// Opening a sample from outside the page: a scanned code, a move of a
// place's contents.
#include "pages/samples/WCDMain2_SamplesEdit.h"

namespace kovra {

namespace {
int IndexOf(const std::vector<SampleRecord>& samples, uint64_t id) {
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i].ID == id) return static_cast<int>(i);
  return -1;
}
}  // namespace

bool WCDMain2_SamplesEdit::OpenSample(uint64_t id, uint64_t patientId) {
  if (!SettleChanges()) return false;
  justAdded_ = false;
  SetSampleCaption(false);
  if (!PickPatient(patientId)) return false;
  LoadPatientSamples();
  const int index = IndexOf(samples_, id);
  if (index < 0) return false;
  current_ = index;
  ShowCurrentSample();
  return true;
}

void WCDMain2_SamplesEdit::ReloadSamples() {
  if (!hasSample() || newRecord_) return;
  const uint64_t shown = samples_[static_cast<size_t>(current_)].ID;
  LoadPatientSamples();
  if (const int index = IndexOf(samples_, shown); index >= 0) {
    current_ = index;
    ShowCurrentSample();
  }
}

}  // namespace kovra
