#pragma once
// A DataMatrix (ECC 200) symbol as its grid of modules, made by libzint.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

struct ModuleGrid {
  int width = 0, height = 0;
  std::vector<uint8_t> dark;  // row by row, 1 for a dark module
  bool at(int x, int y) const { return dark[static_cast<size_t>(y * width + x)] != 0; }
};

// The square symbol holding the text; nullopt with libzint's reason in
// `error` when it cannot be made.
std::optional<ModuleGrid> EncodeDataMatrix(std::string_view text, std::string* error = nullptr);

}  // namespace kovra
