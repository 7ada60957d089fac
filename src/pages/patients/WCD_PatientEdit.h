#pragma once
// The patient editor: one patient's names, dates, sex, diagnosis, status,
// comment and card number, and the documents attached to the patient. It
// never talks to the database: OK hands the record to the page's `store`,
// and stays open, with everything typed, when the page could not store it.
// Documents are copied and deleted at once; a new patient's documents go
// when the new patient is cancelled.
#include "frame/Windows.h"
#include "frame/Wiring.h"
#include <map>
#include <string>
#include <vector>

#ifndef Q_MOC_RUN  // moc cannot parse <compare>, which the records need
#include "db/records.h"
#include "pages/patients/patients_logic.h"
#include "pages/shared/DocumentsList.h"
#endif

namespace kovra {

class WCD_PatientEdit : public Dialog, public UnsavedWork {
  Q_OBJECT
 public:
  enum Mode { kNew = 0, kEdit = 1 };

  // A new patient's record carries its provisional number as its ID.
  WCD_PatientEdit(const PatientRecord& record, int mode, QWidget* parent);

  // Stores what OK read; false after the page told the user why it could not.
  Ask<bool(PatientRecord&)> store{"store the patient"};

  PatientRecord record;  // the edited copy; after OK what the page stored
  int mode;
  const DocumentStore& documents() const { return documents_.store(); }

  void OnOK();
  void OnAddDocument() { documents_.OnAdd(); }
  void OnDeleteDocument() { documents_.OnDelete(); }
  void OnExtractDocument() { documents_.OnExtract(); }
  void OnHistory();

  bool HasUnsavedChanges() const override;
  QString UnsavedQuestion() const override;
  bool SaveUnsavedChanges() override;
  void DropUnsavedChanges() override {}

 private:
  void SetUpRadios();
  void WriteControls();
  void ShowByPrivilege();
  // The record as the controls hold it; false after telling the user why
  // it cannot be stored.
  bool ReadRecord(PatientRecord& r);
  // The date of a field OK copies; false after telling the user the text
  // is no date the server would store.
  bool ReadDate(int id, bool editable, DbDate& date);

  PatientEditRules rules_;
  bool documentsShown_ = false;
  int diagnosisButtons_ = 2;
  int statusButtons_ = 2;
  std::map<int, std::string> writtenDates_;  // the date texts the editor wrote
  std::vector<QString> opened_;              // what the fields held when opened
  DocumentsList documents_;
};

}  // namespace kovra
