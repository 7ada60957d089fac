#pragma once
// The text report of a results window: a header, then one block per sample
// with its patient and its analyses, and next to the report a folder tree
// with a copy of every document of the reported analyses.
//
// The text is cp1251 with CR LF line ends, also inside stored texts.
#include <cstdint>
#include <string>

#include "config/configuration.h"
#include "db/records.h"
#include "db/users.h"

namespace kovra {

struct DocumentStore;

// The report's export tree: folders made, an analysis's documents listed
// and copied. The disk unless a caller that wants the text alone passes
// its own.
class ReportFiles {
 public:
  virtual ~ReportFiles() = default;
  virtual void MakeFolder(const std::string& path) = 0;
  virtual void ListAnalysisDocuments(const std::string& dataFolder, uint64_t analysisId, DocumentStore& docs) = 0;
  virtual bool Copy(const std::string& from, const std::string& to) = 0;
};
ReportFiles& DiskReportFiles();

struct ReportContext {
  const Configuration* config = nullptr;  // code lists and result names
  std::string dataFolder;                 // where AddFilesA lies
  RoleFlags role = 0;                     // the user the report is written for
  ReportFiles* files = &DiskReportFiles();
};

// How the copies of the documents went.
struct CopyTally {
  int copied = 0;
  int failed = 0;
};

// "Отчет по выборке за dd.mm.yyyy", the sample count and a line of dashes.
std::string ReportHeader(int day, int month, int year, int sampleCount);
// The line of 67 dashes after every sample.
std::string ReportSeparator();

// The base of the export tree: the report's path without the extension of
// its own file name (a dot in a folder above it does not count, nor one at
// the start of the name); the whole path when the name has none.
std::string ReportExportBase(const std::string& reportPath);

// Appends one sample's block to out. patientId 0: the sample's patient ID
// could not be read, and the block is the sample line alone. A null patient
// (its record could not be read) leaves out the patient's own lines only:
// the analyses are reported all the same. Makes base/<patient>/<sample>
// and, per analysis, its folder with copies.
void WriteSampleReport(const ReportContext& ctx, const std::string& reportPath, const SampleRecord& sample,
                       uint64_t patientId, const PatientRecord* patient, std::string& out, CopyTally& tally);

// The patient's lines of a sample block, names and birth date only for
// those who see personal data.
std::string PatientLines(const ReportContext& ctx, const PatientRecord& patient);

// Appends one analysis block; its documents are copied into
// sampleExportFolder/<analysis ID>, replacing earlier copies.
void WriteAnalysisReport(const ReportContext& ctx, const AnalysisRecord& analysis,
                         const std::string& sampleExportFolder, uint64_t patientId, uint64_t sampleId,
                         std::string& out, CopyTally& tally);

// Writes the whole text to path, replacing what was there; false when it
// cannot be written.
bool WriteReportFile(const std::string& path, const std::string& text);

}  // namespace kovra
