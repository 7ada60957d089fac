#include "controls/column_sort.h"

#include <algorithm>
#include <numeric>

namespace kovra {
namespace {

bool Less(const std::string& a, const std::string& b) {
  constexpr size_t kCompared = 1023;
  auto ua = reinterpret_cast<const unsigned char*>(a.data());
  auto ub = reinterpret_cast<const unsigned char*>(b.data());
  return std::lexicographical_compare(ua, ua + std::min(a.size(), kCompared), ub, ub + std::min(b.size(), kCompared));
}

}  // namespace

std::vector<int> ColumnSortOrder(const std::vector<std::string>& texts) {
  std::vector<int> order(texts.size());
  std::iota(order.begin(), order.end(), 0);
  bool ascending = std::is_sorted(texts.begin(), texts.end(), Less);
  if (ascending) {
    std::reverse(order.begin(), order.end());
  } else {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Less(texts[a], texts[b]); });
  }
  return order;
}

}  // namespace kovra
