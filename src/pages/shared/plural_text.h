#pragma once
// Russian plural of a count: "1 значение", "3 значения", "11 значений".
#include <string>
#include <string_view>

namespace kovra {

// "%d %s" of n and the form that agrees with it (texts in cp1251 or UTF-8
// alike: they are copied as they are).
std::string PluralText(int n, std::string_view one, std::string_view few, std::string_view many);

}  // namespace kovra
