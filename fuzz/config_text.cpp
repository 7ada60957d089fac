// Config.txt: any bytes are read without harm, every list keeps 0 <= count
// <= 200 with nothing set beyond it and no entry blank at either end, and
// reading the same file twice changes nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/configuration.h"
#include "fuzz_check.h"

using namespace kovra;
using kovra::fuzz::White;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Configuration once;
  ApplyConfigText(once, text);
  for (const CodeList& list : once.lists) {
    fuzz::Check(list.count >= 0 && list.count <= kCodeListSize, "count within 0...200");
    for (int i = 0; i < kCodeListSize; ++i) {
      const std::string& e = list.names[static_cast<size_t>(i)];
      if (i >= list.count) fuzz::Check(e.empty(), "nothing beyond count", e);
      if (!e.empty()) fuzz::Check(!White(e.front()) && !White(e.back()), "entries trimmed", e);
    }
  }
  Configuration twice = once;
  ApplyConfigText(twice, text);
  fuzz::Check(twice.DBName == once.DBName && twice.HostIP == once.HostIP && twice.HostPort == once.HostPort,
              "connection settings stable");
  for (size_t l = 0; l < once.lists.size(); ++l)
    fuzz::Check(twice.lists[l].count == once.lists[l].count && twice.lists[l].names == once.lists[l].names,
                "lists stable");
  return 0;
}
