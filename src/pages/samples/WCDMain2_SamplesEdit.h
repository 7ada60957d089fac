#pragma once
// The "Редактир.образцов" tab: finds patients, loads their samples with the
// samples' analyses, and shows one sample at a time for stepping, adding,
// saving, deleting and placing it in the storage-location tree.
#include <cstdint>
#include <string>
#include <vector>

#include "db/records.h"
#include "frame/Windows.h"
#include "pages/samples/samples_edit_logic.h"
#include "pages/shared/PatientPicker.h"

namespace kovra {

class CWLocationTree;

class WCDMain2_SamplesEdit : public Page, public UnsavedWork {
  Q_OBJECT
 public:
  explicit WCDMain2_SamplesEdit(QWidget* parent);

  CWLocationTree* tree() const;
  // The loaded samples, the shown one and the edited copy.
  const std::vector<SampleRecord>& samples() const { return samples_; }
  int currentIndex() const { return current_; }
  const SampleRecord& editRecord() const { return edit_; }
  bool modified() const { return modified_; }
  bool newRecordMode() const { return newRecord_; }

  // Refills the patient combo with every patient; the picked patient stays
  // selected while it is listed.
  void FillPatientList(PatientPicker::Tell tell = PatientPicker::Tell::User);

  void OnPatientFilterChanged();
  void OnPatientSelected(int index);
  void OnLoadSamples();
  void OnClearPatient();
  void OnNext();
  void OnPrevious();
  void OnNavigator(int index);
  void OnSampleFieldChanged();
  void OnLocationChosen();
  void OnAdd();
  void OnSave();
  void OnDelete();
  void OnClearSampleFields();
  void OnOpenAnalyses();
  void OnHistory();
  void OnLabels();
  void OnImportFromTable();

  // Shows a stored sample among its patient's samples (a scanned code),
  // after the save question; false when the user stayed or it is not there.
  bool OpenSample(uint64_t id, uint64_t patientId);
  // Reads the shown patient's samples again and shows the same sample (its
  // place changed elsewhere); unsaved changes are settled before.
  void ReloadSamples();

  bool HasUnsavedChanges() const override { return modified_ && hasSample(); }
  QString UnsavedQuestion() const override;
  bool SaveUnsavedChanges() override { return Save(); }
  void DropUnsavedChanges() override;

 signals:
  // "Перейти к анализам": the analyses editor is to show this sample.
  void analysesRequested(uint64_t sampleId);
  // "Из таблицы…" added rows: these samples, or analyses to them.
  void rowsImported(std::vector<uint64_t> sampleIds);

 private:
  void FillCodeCombos();
  PatientSelection ReadSelection() const;
  bool PickPatient(uint64_t id);
  void LoadPatientSamples();
  // The save question when something changed; false when the user cancels
  // or the save failed, so nothing moves on.
  bool SettleChanges();
  void ForgetNewRecord();
  FieldsRead ReadEdited();
  void Navigate(int index, bool clearJustAddedFirst);
  void ShowCurrentSample();
  void ClearSampleFields();
  // No sample shown: nothing a save could write.
  void UnloadSamples();
  void RefillNavigator();
  void UpdateVisibility();
  SampleFieldTexts FieldTexts() const;
  void WriteFieldTexts(const SampleFieldTexts& t);
  void SetSampleCaption(bool newRecord);
  // Each returns false after telling the user why nothing was stored.
  bool Save();
  bool SaveExisting(SampleRecord& s);
  bool hasSample() const { return !samples_.empty(); }

  RoleFlags role_;
  std::vector<SampleRecord> samples_;
  int current_ = 0;
  SampleRecord edit_;
  SampleFieldTexts shown_;  // what showing the sample wrote
  bool modified_ = false;
  bool newRecord_ = false;
  bool justAdded_ = false;
  uint64_t retryId_ = 0;  // the ID a new sample's interrupted first save may have stored
  bool warnLocation_ = true;
  bool updating_ = false;
  bool selectingPatient_ = false;
  PatientPicker picker_;
};

}  // namespace kovra
