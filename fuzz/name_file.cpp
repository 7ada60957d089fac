// nameN.txt: any bytes give 0 <= count <= 200, names without white space,
// and the defaults stay where the file has no word.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/configuration.h"
#include "fuzz_check.h"

using namespace kovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResultNameSet set;
  for (size_t k = 0; k < set.names.size(); ++k) set.names[k] = "P" + std::to_string(k + 1);
  ApplyResultNames(set, std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::Check(set.count >= 0 && set.count <= kResultSlots, "count within 0...200");
  bool defaults = false;  // once one default shows, the rest are defaults too
  for (size_t k = 0; k < set.names.size(); ++k) {
    const std::string& n = set.names[k];
    fuzz::Check(!n.empty(), "no empty name", n);
    for (char c : n)
      fuzz::Check(c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r', "no blank in a name", n);
    bool isDefault = n == "P" + std::to_string(k + 1);
    if (defaults) fuzz::Check(isDefault, "defaults run to the end", n);
    defaults = defaults || isDefault;
  }
  return 0;
}
