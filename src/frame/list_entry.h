#pragma once
// One entry of a combo box or list box: its cp1251 text and its key.
#include <cstdint>
#include <string>

namespace kovra {

struct ListEntry {
  std::string text;
  int64_t key = 0;
};

}  // namespace kovra
