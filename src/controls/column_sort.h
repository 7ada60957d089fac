#pragma once
// The order of a list's rows after a click on a column heading: ascending by
// the column's text compared byte by byte (unsigned, first 1023 bytes),
// equal texts keeping their order; a list already in that order is reversed
// instead, so a second click sorts descending.
#include <string>
#include <vector>

namespace kovra {

// new row i = old row order[i]
std::vector<int> ColumnSortOrder(const std::vector<std::string>& columnTexts);

}  // namespace kovra
