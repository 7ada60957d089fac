#pragma once
// What the columns of an import's sheets are: the export's heads and what
// each means, which kind of row a sheet holds, the IDs its rows name, and
// the heads of the templates.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "db/users.h"
#include "pages/import/import_files.h"

namespace kovra {

// What a column of either kind of sheet holds.
enum class Col {
  kSampleId, kPatientId, kLName, kFName, kMName, kBDate, kCard, kComment, kDiagDescr, kDiagDate, kSampleType, kSource, kSDate, kRDate, kRnaq, kRin, kConditions, kForm,
  kStorDate, kPlace, kSampleDescr, kAnalysisId, kAnalysisType, kADate, kADescr, kResult
};

// The column a head names (nullopt for a head of no column), and a column's
// head as the export writes it.
std::optional<Col> RoleOfHead(std::string_view head);
const char* HeadOf(Col col);

// What a sheet holds, by its heads: analyses (an analysis head), samples
// (a sample head, no analysis head) or patients (a last name only).
bool HasHead(const Sheet& sheet, Col col);
bool IsAnalysisSheet(const Sheet& sheet);
bool IsSampleSheet(const Sheet& sheet);
bool IsPatientSheet(const Sheet& sheet);

// The patient and stored sample IDs the file's rows name, to ask the
// server about: only for the kinds of row the role may import (the others
// are refused whatever they name).
struct ImportReferences {
  std::vector<uint64_t> patients, samples;
  std::vector<std::string> cards;  // card numbers, cp1251
};
ImportReferences ReferencedIds(const std::vector<Sheet>& sheets, RoleFlags role);

// Whether a role may import rows of each kind at all.
bool MayImportSamples(RoleFlags role);
bool MayImportAnalyses(RoleFlags role);

// The heads of an empty file to fill in: samples, and one analysis type's
// sheet (its result names from Config.txt).
std::vector<std::string> SampleTemplateHeads();
std::vector<std::string> PatientTemplateHeads();
std::string PatientsTableName();  // "Пациенты"
std::vector<std::string> AnalysisTemplateHeads(const Configuration& cfg, int32_t type);

}  // namespace kovra
