/*
 * Makes the text encoded in a sample's barcode, reads such a text back into an ID, and picks what
 * a scan opens from the user's rights.
 */
#include "pages/labels/sample_code.h"

#include <charconv>

#include "pages/shared/rights.h"

namespace kovra {

std::string SampleCode(uint64_t id) { return std::string(kSampleCodePrefix) + std::to_string(id); }

// Accepts blanks around the code and the prefix in either case.
std::optional<uint64_t> ParseSampleCode(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.size() <= kSampleCodePrefix.size()) return std::nullopt;
  for (size_t i = 0; i < kSampleCodePrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kSampleCodePrefix[i]) return std::nullopt;
  }
  const std::string_view digits = text.substr(kSampleCodePrefix.size());
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  uint64_t id = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // Refuses an ID too large for 64 bits, and zero, which SampleCode itself would encode.
  if (ec != std::errc() || end != digits.data() + digits.size() || id == 0) return std::nullopt;
  return id;
}

// Reading samples is required first; the editor is preferred when present and permitted, and the
// card needs the search right.
ScanTarget ScanTargetFor(RoleFlags role, bool hasSamplesEditor) {
  if (!May(role, Right::ReadSamples)) return ScanTarget::kNone;
  if (hasSamplesEditor && May(role, Right::OpenSamplesEditor)) return ScanTarget::kEditor;
  return May(role, Right::Search) ? ScanTarget::kCard : ScanTarget::kNone;
}

}  // namespace kovra
