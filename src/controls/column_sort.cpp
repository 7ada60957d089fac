/*
 * Works out a list's row order after a heading click and its columns' pixel widths. The order
 * holds old row indices, so the texts stay unmoved; an empty list or total share of 0 needs no
 * special handling by the caller.
 */
#include "controls/column_sort.h"

#include <algorithm>
#include <numeric>

namespace kovra {
namespace {

// Unsigned bytes put non-ASCII letters after ASCII even where char is signed.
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

std::vector<int> ColumnWidths(const std::vector<int>& shares, int width) {
  std::vector<int> widths(shares.size(), 0);
  int64_t total = 0;
  for (int s : shares) total += std::max(s, 0);
  if (total == 0) return widths;
  const int64_t w = std::max(width, 0);
  int64_t sum = 0, left = 0;
  for (size_t c = 0; c < shares.size(); ++c) {
    sum += std::max(shares[c], 0);
    // Rounding the running edge instead of each width loses no pixel: shares 1, 1, 1 in 100 give
    // edges 33, 66, 100 and widths 33, 33, 34.
    const int64_t right = w * sum / total;
    widths[c] = static_cast<int>(right - left);
    left = right;
  }
  return widths;
}

std::vector<int> ColumnWidths(const std::vector<int>& shares, int width, int firstNeeds) {
  std::vector<int> widths = ColumnWidths(shares, width);
  if (widths.size() < 2 || widths[0] >= firstNeeds) return widths;
  // For the same shares and width with firstNeeds 80, first is max(33, min(80, 66)) = 66 and the
  // others get 17 each.
  const int first = std::max(widths[0], std::min(firstNeeds, std::max(width, 0) * 2 / 3));
  const std::vector<int> rest = ColumnWidths(std::vector<int>(shares.begin() + 1, shares.end()), width - first);
  widths[0] = first;
  std::copy(rest.begin(), rest.end(), widths.begin() + 1);
  return widths;
}

}  // namespace kovra
