#pragma once
// The "Пациенты" tab: the list of patients narrowed by the filter as the
// user types, and adding, deleting and editing patients for those whose
// privileges allow it.
#include <vector>

#include "frame/Windows.h"
#ifndef Q_MOC_RUN  // moc cannot parse <compare>, which the records need
#include "db/filters.h"
#include "db/records.h"
#include "pages/patients/patients_logic.h"
#endif

namespace kovra {

class CWListCtrl;

class WCDMain_Patients : public Page {
  Q_OBJECT
 public:
  explicit WCDMain_Patients(QWidget* parent);

  CWListCtrl* list() const;
  // The patient a row shows (as the list shows it: texts by privilege).
  const PatientRecord& RowPatient(int row) const;

  void Refresh();
  void OnAdd();
  void OnDelete();
  void OnEdit();
  void OnDoubleClick(int row);
  void OnSortColumn(int column);
  void OnHistory();

 signals:
  // A patient was added: the patient lists of other pages are to be read
  // again.
  void patientsChanged();

 private:
  // What the editor's OK hands over; false after telling the user why it
  // was not stored (the editor then stays open).
  bool StoreNew(PatientRecord& added, int32_t provisional);
  bool StoreEdited(const PatientRecord& edited, int row);
  enum class Selected { Ok, NoConnection, Refused };
  // Selects through a short-lived service connection.
  Selected Select(const PatientFilter& filter, std::vector<PatientRecord>& patients);
  void Fill(std::vector<PatientRecord> patients, PatientRowView view);
  int InsertPatientRow(int position, const PatientRecord& patient, PatientRowView view);
  // The selected row, or -1 after telling the user none is selected.
  int SelectedRow();

  struct Shown {
    PatientRecord record;
    PatientRowView view;
  };
  std::vector<Shown> shown_;  // what the rows show; a row's payload indexes it
};

}  // namespace kovra
