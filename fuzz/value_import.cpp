// The instrument values taken from the clipboard and from a value file: any
// bytes give at most 200 finite numbers, the entry after the last one read
// is marked missing (clipboard) and every entry beyond is left as it was;
// reading the same text twice gives the same values.
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "pages/shared/value_import.h"

using namespace kovra;

namespace {

constexpr double kUntouched = 12345.678;

void CheckRead(const std::array<double, kResultCount>& v, int n, bool marksNext, std::string_view input) {
  fuzz::Check(n >= 0 && n <= kResultCount, "count within 0…200", input);
  for (int i = 0; i < n; ++i) fuzz::Check(std::isfinite(v[static_cast<size_t>(i)]), "values read are finite", input);
  int untouchedFrom = n;
  if (marksNext && n < kResultCount) {
    fuzz::Check(v[static_cast<size_t>(n)] == NO_VALUE, "the first entry not read is missing", input);
    ++untouchedFrom;
  }
  for (int i = untouchedFrom; i < kResultCount; ++i)
    fuzz::Check(v[static_cast<size_t>(i)] == kUntouched, "entries beyond are left as they were", input);
}

bool Same(const std::array<double, kResultCount>& a, const std::array<double, kResultCount>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<uint64_t>(a[i]) != std::bit_cast<uint64_t>(b[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::array<double, kResultCount> clip, again;
  clip.fill(kUntouched);
  again.fill(kUntouched);
  const int n = ParseClipboardValues(text, clip);
  CheckRead(clip, n, true, text);
  for (int i = 0; i < n; ++i) fuzz::Check(clip[static_cast<size_t>(i)] != -172459, "the end mark is no value", text);
  fuzz::Check(ParseClipboardValues(text, again) == n && Same(clip, again), "the same text reads the same", text);

  std::array<double, kResultCount> file;
  file.fill(kUntouched);
  std::istringstream in{std::string(text)};
  CheckRead(file, ReadValueFile(in, file), false, text);

  if (const std::optional<double> v = ReadValueText(text)) fuzz::Check(std::isfinite(*v), "a typed value is finite", text);
  return 0;
}
