#pragma once
// "Этикетки…": the layout (a sheet or a roll, kept in the data folder's
// settings file), whether patients' names go on the labels (only for roles
// that see them), a preview, printing through the print dialog and writing
// a PDF file.
#include <vector>

#include "db/records.h"
#include "frame/Windows.h"
#include "pages/labels/label_layout.h"

namespace kovra {

// A sample to label and its patient (null when not known).
struct LabelSubject {
  const SampleRecord* sample;
  const PatientRecord* patient;
};

class WCD_Labels : public Dialog {
  Q_OBJECT
 public:
  enum : int {
    kClose = 2, kSheet = 1001, kRoll = 1002, kSheetWidth = 1003, kSheetHeight = 1004, kColumns = 1005,
    kRows = 1006, kMargin = 1007, kLabelWidth = 1008, kLabelHeight = 1009, kNames = 1010, kSummary = 1011,
    kPreview = 1012, kPrint = 1013, kPdf = 1014,
  };

  // The subjects must outlive the dialog.
  WCD_Labels(QWidget* parent, std::vector<LabelSubject> subjects);

  // The labels as the choices on screen make them.
  std::vector<LabelContent> Labels() const;
  // The settings the fields give; nullopt after telling the user why not.
  std::optional<LabelSettings> ReadSettings();

  void OnMedium();
  void OnFieldChanged();
  void OnPreview();
  void OnPrint();
  void OnPdf();

 private:
  void ShowSummary();
  LabelFieldTexts FieldTexts() const;
  // Keeps the settings that were printed with for next time.
  void Remember(const LabelSettings& s);

  std::vector<LabelSubject> subjects_;
  LabelSettings loaded_;
};

// The dialog over these samples, run modally.
void ShowLabels(QWidget* parent, std::vector<LabelSubject> subjects);
// The dialog for one sample; its patient is read when the user may see
// names (a failed read labels without them).
void ShowSampleLabel(QWidget* parent, const SampleRecord& sample);

}  // namespace kovra
