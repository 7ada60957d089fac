#pragma once
// The sample search page ("Поиск образцов", "Поиск2 образцов"): patient and
// sample criteria, the patient list, and ">>>" opening a results window.
// The first instance also answers the analysis search pages, the second
// the results windows' "Выборка по поиску2 образцов".
#include <cstdint>
#include <optional>
#include <vector>

#include "db/filters.h"
#include "db/records.h"
#include "frame/Windows.h"
#include "pages/search/WCDSamplesShow.h"
#include "pages/search/search_logic.h"
#include "pages/shared/PatientPicker.h"

namespace kovra {

class CWLocationTree;

class WCDMain2_SamplesSearch : public Page {
  Q_OBJECT
 public:
  explicit WCDMain2_SamplesSearch(QWidget* parent);

  // What the results windows this page opens ask the second search pages;
  // wired by the main window.
  ResultsLinks results;

  // What other pages read (each reads the fields first).
  PatientFilter ReadPatientCriteria() const;
  SampleFilter ReadSampleCriteria() const;
  // Refills the list from the patient criteria; false when the patients
  // could not be read (the user has been told).
  bool RefreshPatientList();
  // The list refilled with every patient (after the patient table changed).
  void FillWithAllPatients();
  std::vector<uint64_t> PatientListIds() const;
  // The samples the page's criteria find; nullopt when they could not be
  // read or none was found (the user has been told which).
  std::optional<std::vector<SampleRecord>> SearchBySamplePage();
  // The answer to a results window's narrowing.
  std::optional<SampleNarrowing> Narrowing();

  CWLocationTree* tree() const;

  void OnPatientFieldChanged();
  void OnPatientPicked(int index);
  void OnClearPatient();
  void OnClearSample();
  void OnClearAll();
  void OnSearch();

 private:
  enum class Found { kSamples, kNone, kFailed };
  Found Search(std::vector<SampleRecord>& samples);
  bool FillPatientList(const PatientFilter& filter);
  void ClearPatientFields();
  void ClearSampleFields();

  bool busy_ = false;  // set while the page writes its own fields
  PatientPicker picker_;
};

}  // namespace kovra
