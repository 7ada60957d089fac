#pragma once
// What a sample card shows, line by line, for a display mode and a user:
// the patient and sample lines above the underline, the analysis lines
// below it, and the result rows. The card paints these texts; nothing here
// knows about pixels but line indexes.
#include <string>
#include <vector>

#include "config/configuration.h"
#include "db/records.h"
#include "db/users.h"

namespace kovra {

// The results window's three-state box: 0 clear, 1 checked, 2 indeterminate.
enum CardMode { kCardBrief = 0, kCardFull = 1, kCardMedium = 2 };

struct CardLine {
  int index;         // line k is drawn with its bottom at top + k × line height
  std::string text;  // cp1251
};

struct CardSampleText {
  std::vector<CardLine> lines;
  // Thin separators at the bottom of these line indexes (around the
  // description and place texts of the full mode).
  std::vector<int> thinAt;
  // The underline sits at the bottom of line b − 1; the analysis block
  // starts two lines below it.
  int b = 1;
  // The first case: a user who may see no sample details gets the patient's
  // ID alone, and the analysis block starts right below it.
  bool idOnly = false;
};

CardSampleText CardSampleLines(int mode, RoleFlags role, const SampleRecord& sample, const PatientRecord& patient,
                               const Configuration& cfg);

struct CardAnalysisText {
  std::vector<CardLine> lines;  // index relative to the block: 1, 2, then the description
  std::vector<int> thinAt;      // the description's separators, as line indexes of the block
  int d = 3;                    // result row r sits on block line d + 1 + r
};

CardAnalysisText CardAnalysisLines(int mode, const AnalysisRecord& analysis, const Configuration& cfg);

// A result row: "N:" (1-based) and its value, empty when it has none.
struct CardResult {
  std::string label;
  std::string value;
  bool hasValue = false;
};
CardResult CardResultRow(const AnalysisRecord& analysis, int index);

// "%d/%d %d": position (1-based), count and the record's ID as a signed
// 32-bit number; empty when there is nothing to show.
std::string CardSelectorText(int index, int count, uint64_t id);

// A stored text split at its line ends (CR LF, LF or a lone CR).
std::vector<std::string> TextLines(const std::string& text);

}  // namespace kovra
