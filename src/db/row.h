#pragma once
// One row of a result, read by column position from either protocol: the
// texts the text protocol hands out, or the typed buffers a prepared
// statement fetches into. The record decoders read through it, so each of
// them exists once and both protocols give the same records.
#include <mysql.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kovra {

struct DbDate;

// What a decoder reads from a column, and so the buffer a binary read binds:
// integers as 64 bits, doubles as doubles, dates as date structures, texts
// as bytes with their length.
enum class ColumnKind : uint8_t { Integer, Double, Date, Text };

// The typed buffer of one column of a binary read, refilled by every fetch.
struct BinaryCell {
  ColumnKind kind = ColumnKind::Text;
  bool isUnsigned = false;  // an integer column declared UNSIGNED
  my_bool isNull = 0;
  my_bool truncated = 0;
  unsigned long length = 0;  // of a text, however long; the buffer may hold less
  union {
    int64_t integer;
    uint64_t uinteger;
    double real;
    MYSQL_TIME date;
  } value{};
  std::vector<char> text;  // grows to the longest text seen in the column
};

// Every accessor reads a column the way the text protocol's text of the
// same value reads: NULL and a text that is no number give 0, 0-0-0 or an
// empty text.
class Row {
 public:
  explicit Row(MYSQL_ROW texts) : texts_(texts) {}
  explicit Row(const BinaryCell* cells) : cells_(cells) {}

  bool IsNull(int col) const { return cells_ ? cells_[col].isNull != 0 : texts_[col] == nullptr; }
  uint64_t Id(int col) const;       // an unsigned 64-bit decimal
  int32_t Int(int col) const;       // a code, modulo 2^32
  double Double(int col) const {    // inline: 200 of them in every analysis
    if (!cells_) return TextDouble(col);
    const BinaryCell& c = cells_[col];
    return c.isNull || c.kind != ColumnKind::Double ? 0.0 : c.value.real;
  }
  DbDate Date(int col) const;       // as ParseSqlDate reads it
  std::string Text(int col) const;  // up to its first NUL byte

 private:
  double TextDouble(int col) const;

  MYSQL_ROW texts_ = nullptr;
  const BinaryCell* cells_ = nullptr;
};

}  // namespace kovra
