#pragma once
// The patient editor: one patient's names, dates, sex, diagnosis, status,
// comment and card number, and the documents attached to the patient. It
// never talks to the database: the patients page stores what OK leaves in
// `record`. Documents are copied and deleted at once, OK or Cancel.
#include "frame/Windows.h"
#ifndef Q_MOC_RUN  // moc cannot parse <compare>, which the records need
#include "db/records.h"
#include "pages/patients/patients_logic.h"
#include "pages/shared/document_store.h"
#endif

namespace kovra {

class WCD_PatientEdit : public Dialog {
  Q_OBJECT
 public:
  enum Mode { kNew = 0, kEdit = 1 };

  // A new patient's record carries its provisional number as its ID.
  WCD_PatientEdit(const PatientRecord& record, int mode, QWidget* parent);

  PatientRecord record;  // the edited copy; after OK what the page stores
  int mode;
  DocumentStore documents;

  void OnOK();
  void OnAddDocument();
  void OnDeleteDocument();
  void OnExtractDocument();

 private:
  void SetUpRadios();
  void WriteControls();
  void ShowByPrivilege();
  void ListDocuments();
  // The date of a field OK copies; false after telling the user the text
  // is no date the server would store.
  bool ReadDate(int id, bool checked, DbDate& date);

  PatientEditRules rules_;
  int diagnosisButtons_ = 2;
  int statusButtons_ = 2;
};

}  // namespace kovra
