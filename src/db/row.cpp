#include "db/row.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "config/numbers.h"
#include "db/records.h"

namespace kovra {

// A binary read binds every column as the kind its decoder reads (the
// executor refuses a result whose column types differ), so each accessor
// below meets its own kind only; another kind reads as its zero value.

uint64_t Row::Id(int col) const {
  if (!cells_) return U64OrZero(texts_[col]);
  const BinaryCell& c = cells_[col];
  if (c.isNull || c.kind != ColumnKind::Integer) return 0;
  // The text of a negative number is no unsigned decimal.
  if (c.isUnsigned) return c.value.uinteger;
  return c.value.integer < 0 ? 0 : static_cast<uint64_t>(c.value.integer);
}

int32_t Row::Int(int col) const {
  if (!cells_) return IntOrZero(texts_[col]);
  const BinaryCell& c = cells_[col];
  if (c.isNull || c.kind != ColumnKind::Integer) return 0;
  // The text of an unsigned number above the signed 64-bit range reads as 0.
  if (c.isUnsigned && c.value.uinteger > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return 0;
  uint64_t bits = c.isUnsigned ? c.value.uinteger : static_cast<uint64_t>(c.value.integer);
  return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

double Row::TextDouble(int col) const { return DoubleOrZero(texts_[col]); }

DbDate Row::Date(int col) const {
  DbDate d;
  if (!cells_) {
    ParseSqlDate(texts_[col], d);
    return d;
  }
  const BinaryCell& c = cells_[col];
  if (c.isNull || c.kind != ColumnKind::Date) return d;
  d.year = static_cast<int32_t>(c.value.date.year);
  d.month = static_cast<int32_t>(c.value.date.month);
  d.day = static_cast<int32_t>(c.value.date.day);
  return d;
}

std::string Row::Text(int col) const {
  if (!cells_) return texts_[col] ? std::string(texts_[col]) : std::string();
  const BinaryCell& c = cells_[col];
  if (c.isNull || c.kind != ColumnKind::Text) return {};
  size_t n = std::min<size_t>(c.length, c.text.size());
  if (n == 0) return {};  // an empty buffer may have no storage at all
  return std::string(c.text.data(), strnlen(c.text.data(), n));
}

}  // namespace kovra
