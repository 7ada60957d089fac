#include "pages/shared/plural_text.h"

namespace kovra {

std::string PluralText(int n, std::string_view one, std::string_view few, std::string_view many) {
  // Digits of the magnitude, so a negative count agrees as its positive does.
  const long long m = n < 0 ? -static_cast<long long>(n) : n;
  const long long d1 = m % 10, d2 = (m / 10) % 10;
  std::string_view form = many;
  if (d2 != 1) {
    if (d1 == 1) form = one;
    else if (d1 >= 2 && d1 <= 4) form = few;
  }
  return std::to_string(n) + " " + std::string(form);
}

}  // namespace kovra
