#pragma once
// Labels for sample tubes: the two layouts a lab prints on (a sheet of
// labels in rows and columns, or a roll of single labels), kept in a
// settings file of the data folder, where each label sits on which page, and
// the readable lines beside the barcode. Sizes are millimetres.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "db/records.h"
#include "db/users.h"

namespace kovra {

enum class LabelMedium { kSheet, kRoll };

struct LabelSettings {
  LabelMedium medium = LabelMedium::kSheet;
  // A sheet: the paper, its labels in columns × rows, and the blank border
  // around them.
  double sheetWidth = 210, sheetHeight = 297;
  int columns = 3, rows = 8;
  double margin = 5;
  // A roll: one label per page of this size.
  double labelWidth = 50, labelHeight = 25;
  bool operator==(const LabelSettings&) const = default;
};

// pars/labels.txt in the data folder.
std::string LabelSettingsPath(const std::string& dataFolder);

// "key=value" lines; a missing file, an unknown key or a value out of
// bounds keeps the default of that key (the refused lines are listed).
LabelSettings ParseLabelSettings(std::string_view text, std::vector<std::string>* refused = nullptr);
std::string FormatLabelSettings(const LabelSettings& s);
LabelSettings ReadLabelSettings(const std::string& dataFolder);
// False when the file could not be written.
bool WriteLabelSettings(const std::string& dataFolder, const LabelSettings& s);

// What is wrong with the settings, for the user (UTF-8); nullopt when they
// can be printed: sizes within bounds, labels at least 10 × 8 mm.
std::optional<std::string> LabelSettingsProblem(const LabelSettings& s);

// The dialog's fields as typed.
struct LabelFieldTexts {
  LabelMedium medium = LabelMedium::kSheet;
  std::string sheetWidth, sheetHeight, columns, rows, margin, labelWidth, labelHeight;
  bool operator==(const LabelFieldTexts&) const = default;
};
LabelFieldTexts LabelTextsOf(const LabelSettings& s);
// The settings the fields give, the other medium's fields keeping what
// `loaded` had when they do not read; nullopt with the problem (UTF-8)
// when the chosen medium's fields do not read or cannot be printed.
std::optional<LabelSettings> LabelSettingsFromTexts(const LabelFieldTexts& t, const LabelSettings& loaded,
                                                    std::string& problem);

struct MmRect {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const MmRect&) const = default;
};
struct LabelPlace {
  int page = 0;
  MmRect rect;  // on its page, from the top left corner
  bool operator==(const LabelPlace&) const = default;
};

// The page size of the layout.
double PageWidth(const LabelSettings& s);
double PageHeight(const LabelSettings& s);
int LabelsPerPage(const LabelSettings& s);
// Where count labels go, in reading order, page after page.
std::vector<LabelPlace> PlaceLabels(const LabelSettings& s, int count);
int PageCount(const LabelSettings& s, int count);

// What one label shows: the code for the DataMatrix and the lines (cp1251).
struct LabelContent {
  std::string code;
  std::vector<std::string> lines;
  bool operator==(const LabelContent&) const = default;
};

// Names go on a label only when the user asked for them and the role may
// see personal data.
bool LabelNamesAllowed(RoleFlags role);
// The sample's ID, its type's short name, its collection date and its
// patient's ID; with names (when the role allows and the user asked) the
// patient's last name and initials.
LabelContent LabelFor(const SampleRecord& sample, const PatientRecord* patient, const Configuration& cfg,
                      RoleFlags role, bool namesAsked);

}  // namespace kovra
