/*
 * Answers what a user may do from the bits of the role. One constant table gives each right a set
 * of bits, and May grants the right when the role has at least one of them. The table is indexed
 * by the enum's value, which a compile-time check makes sound. The MayChange functions add the
 * case of a record that was just added.
 */
#include "pages/shared/rights.h"

namespace kovra {
namespace {

constexpr RoleFlags kSuper = PRIV_SUPERUSER;

// Personal data follows the server's own grants: only these two roles may
// read a patient's names from the server themselves, so only they see them
// through the service account's reads.
constexpr RoleFlags kPersonal = PRIV_EDIT_PATIENT_ANY | kSuper;

// kSuper counts only in the rows that list it: EditUsers does, AddPatient does not. A new right
// needs its row at the same position as in the enum.
constexpr std::array<RightRule, kRightCount> kTable = {{
    {Right::SeePersonalData, "SeePersonalData", kPersonal},
    {Right::SeePatientDetails, "SeePatientDetails", PRIV_VIEW_ALL_NONPERSONAL | kPersonal},
    {Right::SeeSampleDetails, "SeeSampleDetails", PRIV_EDIT_SAMPLE_ANALYSIS_ANY | PRIV_VIEW_ALL_NONPERSONAL | kSuper},
    {Right::ReadSamples, "ReadSamples",
     PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_EDIT_SAMPLE_ANALYSIS_ANY |
         PRIV_VIEW_ALL_NONPERSONAL | kSuper},
    {Right::SeeResults, "SeeResults",
     PRIV_EDIT_ANALYSIS_RESULTS | PRIV_EDIT_SAMPLE_ANALYSIS_ANY | PRIV_VIEW_ALL_NONPERSONAL | kSuper},
    // The bits whose grants include SELECT on the audit trail (db/users.cpp).
    {Right::ReadHistory, "ReadHistory", PRIV_VIEW_USERS | PRIV_EDIT_USERS | kSuper},

    {Right::AddPatient, "AddPatient", PRIV_ADD_PATIENTS},
    {Right::EnterPatientData, "EnterPatientData", PRIV_ADD_PATIENTS | PRIV_EDIT_PATIENT_ANY},
    {Right::EnterPatientStatus, "EnterPatientStatus",
     PRIV_ADD_PATIENTS | PRIV_EDIT_PATIENT_STATUS | PRIV_EDIT_PATIENT_ANY},
    {Right::EditPatientStatus, "EditPatientStatus", PRIV_EDIT_PATIENT_STATUS},
    {Right::RewritePatient, "RewritePatient", kPersonal},
    {Right::OpenPatient, "OpenPatient", PRIV_EDIT_PATIENT_STATUS | PRIV_EDIT_PATIENT_ANY | PRIV_VIEW_ALL_NONPERSONAL},

    {Right::AddSample, "AddSample", PRIV_ADD_SAMPLES},
    {Right::SaveNewSample, "SaveNewSample", PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_ANALYSIS_ANY | kSuper},
    {Right::MoveSample, "MoveSample", PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_SAMPLE_ANALYSIS_ANY | kSuper},
    {Right::EditSample, "EditSample", PRIV_EDIT_SAMPLE_ANALYSIS_ANY | kSuper},
    {Right::ChooseLocation, "ChooseLocation",
     PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_SAMPLE_ANALYSIS_ANY | PRIV_VIEW_ALL_NONPERSONAL | kSuper},

    {Right::AddAnalysis, "AddAnalysis", PRIV_ADD_ANALYSES},
    {Right::SaveNewAnalysis, "SaveNewAnalysis",
     PRIV_ADD_ANALYSES | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_EDIT_SAMPLE_ANALYSIS_ANY | kSuper},
    {Right::EditResults, "EditResults", PRIV_EDIT_ANALYSIS_RESULTS | PRIV_EDIT_SAMPLE_ANALYSIS_ANY | kSuper},
    {Right::EditAnalysis, "EditAnalysis", PRIV_EDIT_SAMPLE_ANALYSIS_ANY | kSuper},

    {Right::OpenPatientsPage, "OpenPatientsPage",
     PRIV_ADD_PATIENTS | PRIV_EDIT_PATIENT_STATUS | PRIV_VIEW_ALL_NONPERSONAL | kPersonal},
    {Right::OpenSamplesEditor, "OpenSamplesEditor",
     PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_EDIT_SAMPLE_ANALYSIS_ANY | kSuper},
    {Right::OpenAnalysisEditor, "OpenAnalysisEditor",
     PRIV_ADD_ANALYSES | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_EDIT_SAMPLE_ANALYSIS_ANY | kSuper},
    {Right::Search, "Search",
     PRIV_EDIT_ANALYSIS_RESULTS | PRIV_EDIT_SAMPLE_ANALYSIS_ANY | PRIV_VIEW_ALL_NONPERSONAL | kSuper},
    {Right::ViewUsers, "ViewUsers", PRIV_VIEW_USERS | PRIV_EDIT_USERS | kSuper},
    {Right::EditUsers, "EditUsers", PRIV_EDIT_USERS | kSuper},
    {Right::ChangeParameters, "ChangeParameters", kSuper},
}};

// Compares each row's right with its index. A forgotten row leaves a zeroed one at the end, whose
// right is 0 and not its index, so that is caught as well as two rows swapped.
constexpr bool InOrder() {
  for (int i = 0; i < kRightCount; ++i)
    if (static_cast<int>(kTable[static_cast<size_t>(i)].right) != i) return false;
  return true;
}
static_assert(InOrder(), "the rights table lists every right once, in the order of the enum");

}  // namespace

const std::array<RightRule, kRightCount>& RightsTable() { return kTable; }

// The index is not checked, so right must be a real enumerator below kRightCount.
bool May(RoleFlags role, Right right) { return (role & kTable[static_cast<size_t>(right)].anyOf) != 0; }

const char* RightName(Right right) { return kTable[static_cast<size_t>(right)].name; }

// With PRIV_ADD_ANALYSES alone the results can be changed while the analysis is just added, and no
// longer once justAdded is false.
bool MayChangeResults(RoleFlags role, bool justAdded) {
  return May(role, Right::EditResults) || (justAdded && May(role, Right::AddAnalysis));
}

// Here justAdded is enough by itself and the role is not looked at, unlike in MayChangeResults.
bool MayChangeSampleFields(RoleFlags role, bool justAdded) { return justAdded || May(role, Right::EditSample); }

// The same rule as for samples, with EditAnalysis deciding for records that already existed.
bool MayChangeAnalysisFields(RoleFlags role, bool justAdded) { return justAdded || May(role, Right::EditAnalysis); }

}  // namespace kovra
