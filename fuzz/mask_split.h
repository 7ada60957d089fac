#pragma once
// A mask and a text from one fuzz input: the first byte says how much of the
// rest is the mask.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kovra::fuzz {

struct MaskAndText {
  std::string_view mask, text;
};

inline MaskAndText SplitMaskAndText(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t n = data[0] % (rest.size() + 1);
  return {rest.substr(0, n), rest.substr(n)};
}

}  // namespace kovra::fuzz
