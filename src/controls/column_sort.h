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

// A list column: its heading (UTF-8) and its share of the list's width.
struct ListColumn {
  const char* heading;
  int share;
};

// Column widths that share a width in proportion to their shares, to the
// last pixel: the widths add up to the whole (a negative width counts as 0).
std::vector<int> ColumnWidths(const std::vector<int>& shares, int width);
// The same, but the first column (a list's names) gets the room its texts
// need first, up to two thirds of the width; the others share the rest.
std::vector<int> ColumnWidths(const std::vector<int>& shares, int width, int firstNeeds);

}  // namespace kovra
