// cp1251 <-> UTF-8 and the file-name crossing: every cp1251 text goes to
// UTF-8 and back unchanged, a UTF-8 text comes back only when cp1251 holds
// all of it (never with a "?" in its place), and case-blind comparison is
// consistent.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/cp1251.h"
#include "fuzz_check.h"

using namespace kovra;

namespace {
int Sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The input as cp1251.
  std::string utf8 = Cp1251ToUtf8(bytes);
  auto back = Utf8ToCp1251(utf8);
  fuzz::Check(back && *back == bytes, "cp1251 -> UTF-8 -> cp1251", bytes);
  auto name = FileNameToCp1251(Cp1251ToFileName(bytes));
  fuzz::Check(name && *name == bytes, "cp1251 -> file name -> cp1251", bytes);

  // The input as UTF-8.
  auto cp = Utf8ToCp1251(bytes);
  if (cp) {
    fuzz::Check(Cp1251ToUtf8(*cp) == bytes, "UTF-8 -> cp1251 -> UTF-8", bytes);
    fuzz::Check(FirstNonCp1251(bytes).empty(), "nothing refused in a text cp1251 holds", bytes);
    fuzz::Check(cp->find('?') == std::string::npos || bytes.find('?') != std::string_view::npos,
                "no substituted question mark", bytes);
  }
  auto onDisk = FileNameToCp1251(bytes);
  if (onDisk && cp) fuzz::Check(*onDisk == *cp && Cp1251ToFileName(*onDisk) == bytes, "a file name crosses back", bytes);
  if (!onDisk) fuzz::Check(!cp && !FirstNonCp1251(bytes).empty(), "a name is refused only for a character cp1251 lacks",
                           bytes);

  // Letter case: antisymmetric, and a text equals its lower-cased self.
  size_t half = size / 2;
  std::string_view a = bytes.substr(0, half), b = bytes.substr(half);
  fuzz::Check(Sign(CompareIgnoringCase(a, b)) == -Sign(CompareIgnoringCase(b, a)), "comparison is antisymmetric", bytes);
  std::string lower(bytes);
  ToLowerCp1251(lower);
  fuzz::Check(CompareIgnoringCase(bytes, lower) == 0, "a text equals its lower case", bytes);
  return 0;
}
