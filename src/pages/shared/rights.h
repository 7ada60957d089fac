#pragma once
// Every rule that decides what a role may see and do, in one table. Pages,
// cards, reports and dialogs ask May(); none tests privilege bits itself.
// A rule holds when the role has any of its bits (a superuser's normalised
// role has every bit).
#include <array>

#include "db/users.h"

namespace kovra {

enum class Right : int {
  // What a role sees.
  SeePersonalData,    // names, birth dates and the documents of stored patients
  SeePatientDetails,  // sex, diagnosis, its date and description, comment
  SeeSampleDetails,   // a card's sample lines (else the patient's ID alone)
  ReadSamples,        // the editors load samples and analyses
  SeeResults,         // the analyses editor shows stored results
  ReadHistory,        // the audit trail ("История")

  // Patients.
  AddPatient,
  EnterPatientData,    // the editor takes names, dates, sex, diagnosis
  EnterPatientStatus,  // the editor takes the status and its date
  EditPatientStatus,   // the stored status may change (alone)
  RewritePatient,      // the stored patient may change whole, or be deleted
  OpenPatient,         // a double click opens the editor

  // Samples.
  AddSample,      // "Добавить" on the samples editor
  SaveNewSample,  // a new sample may be written
  MoveSample,     // storage conditions, form, date and place
  EditSample,     // every field; deleting a sample
  ChooseLocation, // the storage tree answers a click at all

  // Analyses.
  AddAnalysis,      // "Добавить" on the analyses editor
  SaveNewAnalysis,  // a new analysis may be written
  EditResults,      // results, and importing them
  EditAnalysis,     // type, date, description, documents; deleting one

  // Pages.
  OpenPatientsPage,
  OpenSamplesEditor,
  OpenAnalysisEditor,
  Search,
  ViewUsers,
  EditUsers,
  ChangeParameters,

  kCount
};

struct RightRule {
  Right right;
  const char* name;  // as the tests and the documents name it
  RoleFlags anyOf;
};

constexpr int kRightCount = static_cast<int>(Right::kCount);
const std::array<RightRule, kRightCount>& RightsTable();

bool May(RoleFlags role, Right right);
const char* RightName(Right right);

// Results of the shown analysis may change: any results editor, or whoever
// may add analyses for the one just added.
bool MayChangeResults(RoleFlags role, bool justAdded);
// A sample's or an analysis's stored type and dates are kept unless the role
// may edit them, or the record is the one the user just added.
bool MayChangeSampleFields(RoleFlags role, bool justAdded);
bool MayChangeAnalysisFields(RoleFlags role, bool justAdded);

}  // namespace kovra
