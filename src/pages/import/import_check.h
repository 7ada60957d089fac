#pragma once
// Checks the sheets of a bulk import (import_files.h) before anything is
// written, and turns them into the records to insert. Sheets are headed as
// the results window's table export heads them (table_export.h): a samples
// sheet, and one sheet per analysis type; for roles that may add patients
// also a patients sheet. Every problem names its sheet, row, column and
// cell; a plan with any problem is never written.
//
// A sample row names its patient, and an analysis row its sample, by the ID
// of a row of the file's own patients or samples sheet (the row is new, its
// ID the server's), else by the ID of a stored one.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "controls/location_paths.h"
#include "db/records.h"
#include "db/users.h"
#include "pages/import/import_files.h"
#include "pages/import/import_heads.h"

namespace kovra {

struct ImportProblem {
  std::string sheet;   // UTF-8, as every text here
  int row = 0;         // the spreadsheet's row number; 0 for the file as a whole
  std::string column;  // "C: Дата забора", or empty
  std::string cell;
  std::string what;
  bool operator==(const ImportProblem&) const = default;
};

// What the server holds of the rows a file names, and the storage places.
struct KnownRows {
  std::set<uint64_t> patients;
  std::set<uint64_t> samples;
  std::set<std::string> places;  // LOCDESCR paths, cp1251: "\Все\A\B\"
  std::map<std::string, std::vector<uint64_t>> cards;  // a card number (cp1251) → the stored patients with it
};


// Every path of a Locations tree (the root "\Все\" included).
std::set<std::string> PlacePaths(const std::vector<LocationNode>& belowRoot);

struct ImportPlan {
  std::vector<PatientRecord> patients;   // new patients
  std::vector<SampleRecord> samples;     // new samples, their new analyses inside
  std::vector<int> samplePatients;       // per sample: its new patient's index, or -1
  std::vector<AnalysisRecord> analyses;  // new analyses of stored samples (SID set)
  std::vector<ImportProblem> problems;
  int64_t analysisCount() const;
  int64_t rowCount() const { return static_cast<int64_t>(patients.size() + samples.size()) + analysisCount(); }
};

// `lfLineEnds`: the sheets came from a workbook, whose cells keep LF alone
// (stored texts get CR LF back).
ImportPlan CheckImport(const std::vector<Sheet>& sheets, bool lfLineEnds, const Configuration& cfg,
                       const KnownRows& known, RoleFlags role);

// "будет добавлено: 120 образцов, 360 анализов" (patients first when the
// file adds any).
std::string ImportSummary(const ImportPlan& plan);
// The counts alone: "2 пациента, 120 образцов, 360 анализов".
std::string ImportCounts(const ImportPlan& plan);
// The problems as a CSV file (UTF-8 with its byte order mark, so that a
// spreadsheet opens it in the right encoding).
std::string ProblemsCsv(const std::vector<ImportProblem>& problems);

// A problem's text for the lists (cp1251): a character cp1251 cannot show
// as its code point, "<U+263A>".
std::string ShownCp1251(std::string_view utf8);
// The texts of a problem's columns in the problems list, in order: sheet,
// row, column, cell, what is wrong.
std::vector<std::string> ProblemColumns(const ImportProblem& p);

}  // namespace kovra
