#pragma once
// In-memory rows of patients, samples and analyses, and the routines every
// statement and page shares: row decoding, copies, resets, date texts.
// Texts are cp1251 bytes; an absent text is an empty string.
#include <array>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <memory_resource>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/connection.h"
#include "db/row.h"

namespace kovra {

constexpr int kResultCount = 200;

// Widths of the schema's text columns, in bytes: characters in cp1251.
constexpr size_t kNameColumnMax = 255;    // VARCHAR(255): names, position
constexpr size_t kTextColumnMax = 65535;  // TEXT: descriptions, comments

// Year, month, day as read; never validated. 0-0-0 is "no date".
struct DbDate {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  auto operator<=>(const DbDate&) const = default;
};

struct PatientRecord {
  uint64_t ID = 0;  // 0: not stored yet
  std::string LNAME;
  std::string FNAME;
  std::string MNAME;
  DbDate BDATE;
  int32_t SEX = 0;
  int32_t DIAG = 0;
  std::string DIAG_DESCR;
  DbDate DIAG_DATE;
  std::string COMMENT;
  DbDate ST_DATE;
  int32_t CUR_STATUS = 0;
  bool operator==(const PatientRecord&) const = default;
};

struct AnalysisRecord {
  AnalysisRecord() { RES.fill(NO_VALUE); }
  uint64_t ID = 0;
  uint64_t SID = 0;
  DbDate ADATE{1900, 1, 1};
  std::string DESCR;
  std::string EXTRADESCR;
  int32_t RESPRES = 0;
  // Beside the results: a walk over one type's results (a plot, a filter)
  // mostly finds both on one cache line of a record kilobytes long.
  int32_t TYPE = 0;
  std::array<double, kResultCount> RES;
  bool operator==(const AnalysisRecord&) const = default;
};

// A sample's analyses; those of a large read live in its arena.
using AnalysisList = std::pmr::vector<AnalysisRecord>;

struct SampleRecord {
  uint64_t ID = 0;
  int32_t TYPE = 0;
  int32_t SOURCETYPE = 0;
  DbDate SDATE;
  DbDate RDATE;
  double RNAQ = 0;
  double RIN = 0;
  int32_t LOCATION = 0;
  std::string LOCDESCR;
  int32_t LOCTYPE = 0;
  int32_t SFORM = 0;
  std::string DESCR;
  uint64_t PATID = 0;
  AnalysisList analyses;  // owned by the sample
  DbDate STORDATE;
  int32_t analysisCount() const { return static_cast<int32_t>(analyses.size()); }
  bool operator==(const SampleRecord&) const = default;
};

// Row decoding (0, or -1 after "Failed to allocate memory"), from a row of
// either protocol.
void ParseSqlDate(const char* text, DbDate& date);
int DecodePatientRow(const Row& row, PatientRecord& record);
// Appends a sample from columns first … first+13 or, when its ID equals the
// last sample's, merges into it; then the analysis of columns first+14 ….
int DecodeSampleRow(std::vector<SampleRecord>& samples, const Row& row, int first);
// Appends the analysis of columns first … first+206 unless its ID is NULL.
int AppendAnalysisRow(SampleRecord& sample, const Row& row, int first);

// DecodeSampleRow over all the rows of one select, in whatever order they
// arrive: a row of a sample already seen joins that sample, wherever it
// comes. The analyses of the current sample gather in a list with room for
// as many as the sample before had, and go to the sample when another
// sample's row comes or at Finish: the list itself when it is exactly full
// (samples mostly have as many analyses each) or when it is in an arena,
// else moved into room allocated once and exactly. Rows mostly come a
// sample at a time, so a sample's analyses are not moved again and again
// as they arrive.
class SampleRowDecoder {
 public:
  // Samples already in the list take no part but the last, which a first
  // row of the same ID extends.
  // New samples' analyses are allocated from `arena` when one is given.
  explicit SampleRowDecoder(std::vector<SampleRecord>& samples, std::pmr::memory_resource* arena = nullptr)
      : samples_(samples),
        current_(samples.empty() ? 0 : samples.size() - 1),
        arena_(arena ? arena : std::pmr::get_default_resource()),
        pending_(arena_) {}
  int Add(const Row& row, int first);
  // After the last row: 0, or -1 after "Failed to allocate memory".
  int Finish();

 private:
  int Flush();
  std::vector<SampleRecord>& samples_;
  size_t current_ = 0;                         // the sample pending_ belongs to
  std::unordered_map<uint64_t, size_t> seen_;  // sample ID -> its place in samples_
  std::pmr::memory_resource* arena_;
  AnalysisList pending_;  // the current sample's, not yet handed over
};

// Patients of a joined read, one record per ID in whatever order the rows
// come: a row of a patient not seen before appends its record. 0, or -1
// after "Failed to allocate memory".
class PatientRowGrouper {
 public:
  explicit PatientRowGrouper(std::vector<PatientRecord>& patients) : patients_(patients) {}
  int Add(const Row& row);

 private:
  std::vector<PatientRecord>& patients_;
  std::unordered_map<uint64_t, size_t> seen_;
};

// The orders the reads promise, made on the client (the server's sort of
// rows kilobytes wide costs far more): samples by ID, or by their patient's
// ID then their own; patients by ID; a sample's analyses by ID. Records
// already in order are not moved.
void OrderSamples(std::vector<SampleRecord>& samples);
void OrderSamplesByPatient(std::vector<SampleRecord>& samples);
void OrderPatients(std::vector<PatientRecord>& patients);

// What the decoders read from each column of a table's row, in column order
// (12, 14 and 207 columns): the buffers a binary read binds.
std::span<const ColumnKind> PatientColumnKinds();
std::span<const ColumnKind> SampleColumnKinds();
std::span<const ColumnKind> AnalysisColumnKinds();
// A joined row: the given tables' columns one after another.
std::vector<ColumnKind> JoinedColumnKinds(std::initializer_list<std::span<const ColumnKind>> tables);

// Record operations.
void CopyPatientRecord(PatientRecord& target, const PatientRecord& source);
void CopySampleRecord(SampleRecord& target, const SampleRecord& source);
void ResetSampleRecord(SampleRecord& record);  // zero, SDATE and RDATE 1900-1-1
void InitAnalysisRecord(AnalysisRecord& record);
void ResetAnalysisRecord(AnalysisRecord& record);

// Texts for lists and entry fields.
std::string FormatListDate(const DbDate& date);           // 05.03.2012
// The same, at the end of out; the year padded to yearDigits.
void AppendListDate(std::string& out, const DbDate& date, int yearDigits = 4);
// v with at least `width` digits, zero-padded, a minus sign in front.
void AppendPadded(std::string& out, int32_t v, int width);
std::string PatientDiagText(const PatientRecord& patient);   // DiagnosisShort entry or ""
std::string PatientStatusText(const PatientRecord& patient); // PatientStatusShort entry or ""
// The letter the pages show for a patient's SEX code (cp1251): "М" for 0, else "Ж".
std::string PatientSexLetter(uint32_t sex);

}  // namespace kovra
