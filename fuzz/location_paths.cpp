// The location texts a sample stores: the path of any items (texts without a
// backslash) reads back as the same items below the root; any stored text
// reads as components that are not empty and hold no backslash, and writing
// those out again reads the same. A shown name is a prefix of the entry's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "controls/location_paths.h"
#include "fuzz_check.h"

using namespace kovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // As a stored text.
  const LocationSteps steps = StepsOfLocationPath(bytes);
  for (const std::string& c : steps.components)
    fuzz::Check(!c.empty() && c.find('\\') == std::string::npos, "components are names", bytes);
  if (steps.kind == LocationSteps::kWalk) {
    std::vector<std::string> texts{kLocationRootText};
    texts.insert(texts.end(), steps.components.begin(), steps.components.end());
    fuzz::Check(StepsOfLocationPath(LocationPathOf(texts)) == steps, "written out again, it reads the same", bytes);
  }

  // As item texts, one per line from the root down.
  std::vector<std::string> texts;
  for (size_t start = 0; start <= bytes.size();) {
    size_t nl = bytes.find('\n', start);
    if (nl == std::string_view::npos) nl = bytes.size();
    texts.emplace_back(bytes.substr(start, nl - start));
    start = nl + 1;
  }
  bool names = true;
  for (const std::string& t : texts) names = names && !t.empty() && t.find('\\') == std::string::npos;
  if (names) {
    const LocationSteps back = StepsOfLocationPath(LocationPathOf(texts));
    fuzz::Check(back.kind == LocationSteps::kWalk, "an item's path walks", bytes);
    fuzz::Check(back.components == std::vector<std::string>(texts.begin() + 1, texts.end()),
                "an item's path reads back as its items", bytes);
  }

  const std::string shown = LocationDisplayName(bytes);
  fuzz::Check(bytes.substr(0, shown.size()) == shown, "the shown name is a prefix of the entry's", bytes);
  fuzz::Check(bytes.empty() || !shown.empty(), "an entry is never shown without a name", bytes);
  return 0;
}
