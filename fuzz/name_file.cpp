// nameN.txt: any bytes give 0 <= count <= 200 and, after the count (a
// number as "%d" reads it, when there is one), the words of the file in
// order, each whole and without blanks; the defaults stay where the words
// end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "config/numbers.h"
#include "fuzz_check.h"

using namespace kovra;
using kovra::fuzz::White;

namespace {

// The defaults P1 ... P200, as a reading starts from them.
const ResultNameSet& Defaults() {
  static const ResultNameSet set = [] {
    ResultNameSet s;
    for (size_t k = 0; k < s.names.size(); ++k) s.names[k] = "P" + std::to_string(k + 1);
    return s;
  }();
  return set;
}

// The target's own walk over the 200 names, left out of the coverage
// instrumentation.
KOVRA_FUZZ_UNCOVERED void CheckNames(const ResultNameSet& set, std::string_view bytes) {
  size_t lead = 0, used = 0;
  while (lead < bytes.size() && White(bytes[lead])) ++lead;
  std::string_view rest = ParseInt(bytes.substr(lead), &used) ? bytes.substr(lead + used) : bytes;
  std::vector<std::string_view> words;
  for (size_t i = 0; i < rest.size();) {
    while (i < rest.size() && White(rest[i])) ++i;
    size_t start = i;
    while (i < rest.size() && !White(rest[i])) ++i;
    if (i > start) words.push_back(rest.substr(start, i - start));
  }
  for (size_t k = 0; k < set.names.size(); ++k) {
    const std::string_view expected = k < words.size() ? words[k] : std::string_view(Defaults().names[k]);
    fuzz::Check(set.names[k] == expected, "the words in order, then the defaults", set.names[k]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ResultNameSet set = Defaults();
  ApplyResultNames(set, bytes);
  fuzz::Check(set.count >= 0 && set.count <= kResultSlots, "count within 0...200");
  CheckNames(set, bytes);
  return 0;
}
