#pragma once
// The code a label's DataMatrix carries, and what a scanner (or a user's
// hands) types back: "KOVRA-S" followed by the sample's ID.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/users.h"

namespace kovra {

inline constexpr std::string_view kSampleCodePrefix = "KOVRA-S";

std::string SampleCode(uint64_t id);

// The sample ID of a code: the prefix (letter case ignored, as a scanner
// with Caps Lock on sends it) and decimal digits only, blanks around it
// allowed. nullopt for anything else, an ID of 0 and IDs beyond 64 bits.
std::optional<uint64_t> ParseSampleCode(std::string_view text);

// Where a scanned sample opens: the samples editor when the user has it
// and may read samples there, else a sample card for a user who may
// search, else nowhere (the user is told so).
enum class ScanTarget { kEditor, kCard, kNone };
ScanTarget ScanTargetFor(RoleFlags role, bool hasSamplesEditor);

}  // namespace kovra
