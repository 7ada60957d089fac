// The locale-independent number reader against the C library in the "C"
// locale: on ordinary decimal texts it reads what strtod/strtoll/strtoull
// read, the same value and the same length; it never gives NaN or an
// infinity, and what FormatDouble writes reads back as the same double.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "config/numbers.h"
#include "fuzz_check.h"

using namespace kovra;

namespace {

locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

// Hexadecimal, NaN and infinity forms are not ordinary decimal numbers.
bool Ordinary(const char* begin, const char* end) {
  for (const char* p = begin; p < end; ++p)
    if (std::strchr("xXnNiIpP", *p)) return false;
  return true;
}

void CheckDouble(const std::string& text) {
  size_t used = 0;
  auto ours = ParseDouble(text, &used);
  if (ours) {
    fuzz::Check(std::isfinite(*ours), "never NaN or infinite", text);
    fuzz::Check(used > 0 && used <= text.size(), "length within the text", text);
  } else {
    fuzz::Check(used == 0, "nothing used when nothing read", text);
  }
  char* end = nullptr;
  errno = 0;
  double libc = strtod_l(text.c_str(), &end, CLocale());
  const bool erange = errno == ERANGE;
  const size_t libcUsed = static_cast<size_t>(end - text.c_str());
  if (libcUsed == 0 || !Ordinary(text.c_str(), end)) return;
  if (std::isinf(libc)) {
    fuzz::Check(!ours, "an overflow is refused", text);
    return;
  }
  fuzz::Check(ours.has_value(), "reads what strtod reads", text);
  fuzz::Check(used == libcUsed, "the same length as strtod", text);
  // glibc rounds a result in the subnormal range with ERANGE; both must still
  // be the correctly rounded value.
  fuzz::Check(*ours == libc && std::signbit(*ours) == std::signbit(libc), "the same value as strtod", text);
  (void)erange;
}

void CheckIntegers(const std::string& text) {
  size_t used = 0;
  auto ours = ParseInt(text, &used);
  char* end = nullptr;
  errno = 0;
  long long libc = strtoll_l(text.c_str(), &end, 10, CLocale());
  size_t libcUsed = static_cast<size_t>(end - text.c_str());
  if (errno == ERANGE) {
    fuzz::Check(!ours, "an integer out of range is refused", text);
  } else if (libcUsed > 0) {
    fuzz::Check(ours && *ours == libc && used == libcUsed, "reads what strtoll reads", text);
  } else {
    fuzz::Check(!ours, "reads nothing where strtoll reads nothing", text);
  }

  auto u = ParseU64(text, &used);
  size_t lead = text.find_first_not_of(" \t\n\v\f\r");
  if (lead != std::string::npos && text[lead] == '-') {
    fuzz::Check(!u, "no negative unsigned number", text);
    return;
  }
  errno = 0;
  unsigned long long ul = strtoull_l(text.c_str(), &end, 10, CLocale());
  libcUsed = static_cast<size_t>(end - text.c_str());
  if (errno == ERANGE) {
    fuzz::Check(!u, "an unsigned number out of range is refused", text);
  } else if (libcUsed > 0) {
    fuzz::Check(u && *u == ul && used == libcUsed, "reads what strtoull reads", text);
  } else {
    fuzz::Check(!u, "reads nothing where strtoull reads nothing", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos) text.resize(text.find('\0'));  // as a C text
  CheckDouble(text);
  CheckIntegers(text);
  if (size >= sizeof(double)) {
    double v;
    std::memcpy(&v, data, sizeof v);
    auto written = FormatDouble(v);
    fuzz::Check(written.has_value() == std::isfinite(v), "only finite values are written");
    if (written) {
      size_t used = 0;
      auto back = ParseDouble(*written, &used);
      fuzz::Check(back && *back == v && used == written->size() && written->find(',') == std::string::npos,
                  "a written number reads back", *written);
    }
  }
  return 0;
}
