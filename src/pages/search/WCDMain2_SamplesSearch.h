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
#include "pages/results/WCDSamplesShow.h"
#include "pages/search/search_logic.h"
#include "pages/shared/PatientPicker.h"

namespace kovra {

class CWLocationTree;

// The controls of the sample search pages, by name.
namespace samples_search_ids {
enum : int {
  kPatientGroup = 1026, kPatients = 1000,
  kLNameLabel = 1022, kLName = 1003, kFNameLabel = 1023, kFName = 1007, kMNameLabel = 1024, kMName = 1008,
  kStar1 = 1151, kStar2 = 1152, kStar3 = 1153,
  kBirthLabel = 1021, kBirth = 1001, kDiagDateLabel = 1027, kDiagDate = 1011,
  kDescrLabel = 1025, kDescr = 1009, kCommentLabel = 1028, kComment = 1017,
  kStatusLabel = 1171, kStatus = 1156, kDiagLabel = 1172, kDiag = 1157,
  kSexGroup = 1147, kSexNone = 1014, kSexM = 1015, kSexF = 1016,
  kDaysLabel = 1029, kDaysMin = 1020, kDaysToLabel = 1030, kDaysMax = 1031,
  kClearPatient = 1079,
  kSampleGroup = 1200, kType = 1163, kSource = 1164,
  kSamplingLabel = 1075, kSampling = 1076, kExtractionLabel = 1089, kExtraction = 1090,
  kRnaqLabel = 1091, kRnaqMin = 1092, kRnaqToLabel = 1097, kRnaqMax = 1098,
  kRinLabel = 1093, kRinMin = 1094, kRinToLabel = 1099, kRinMax = 1100,
  kStorageLabel = 1095, kStorage = 1096, kConditions = 1166, kForm = 1167,
  kSampleDescrLabel = 1077, kSampleDescr = 1078, kStar4 = 1159,
  kTreeLabel = 1160, kTree = 1150, kClearSample = 1080,
  kClearAll = 1018, kSearch = 1019,
};
}  // namespace samples_search_ids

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
  void FillWithAllPatients(PatientPicker::Tell tell = PatientPicker::Tell::User);
  std::vector<uint64_t> PatientListIds() const;
  // The samples the page's criteria find; nullopt when they could not be
  // read or none was found (the user has been told which).
  std::optional<std::vector<SampleRecord>> SearchBySamplePage();
  // The answer to a results window's narrowing.
  std::optional<SampleNarrowing> Narrowing();

  CWLocationTree* tree() const;

  void OnPatientFieldChanged();
  // Marks the typed criteria that the search will not use as meant.
  void OnCriterionTyped();
  void OnPatientPicked(int index);
  void OnClearPatient();
  void OnClearSample();
  void OnClearAll();
  void OnSearch();

 private:
  enum class Found { kSamples, kNone, kFailed, kCancelled };
  Found Search(std::vector<SampleRecord>& samples);
  bool FillPatientList(const PatientFilter& filter, PatientPicker::Tell tell = PatientPicker::Tell::User);
  void ClearPatientFields();
  void ClearSampleFields();

  bool busy_ = false;  // set while the page writes its own fields
  PatientPicker picker_;
};

}  // namespace kovra
