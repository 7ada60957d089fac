// Date texts: the entry fields' dates and intervals, signed and unsigned
// readings alike, and the server's dates. Any text is read without harm; the
// two readings take the same texts and agree modulo 2^32; what is read and
// written again reads back the same (0-0-0 shows as 1.1.1900).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "controls/date_text.h"
#include "db/records.h"
#include "fuzz_check.h"

using namespace kovra;

namespace {

bool Same(const DbDate& d, const UnsignedDate& u) {
  return static_cast<uint32_t>(d.year) == u.year && static_cast<uint32_t>(d.month) == u.month &&
         static_cast<uint32_t>(d.day) == u.day;
}

DbDate Shown(const DbDate& d) { return d == DbDate{} ? DbDate{1900, 1, 1} : d; }

bool NonNegative(const DbDate& d) { return d.year >= 0 && d.month >= 0 && d.day >= 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  DbDate d;
  UnsignedDate u;
  const bool date = ParseDateFieldText(text, d);
  fuzz::Check(ParseDateFieldText(text, u) == date, "signed and unsigned take the same dates", text);
  if (date) {
    fuzz::Check(Same(d, u), "signed and unsigned dates agree", text);
    DbDate back;
    fuzz::Check(ParseDateFieldText(SetDateFieldText(d), back) && back == Shown(d), "a date reads back",
                SetDateFieldText(d));
  }

  DbDate from, to;
  UnsignedDate uf, ut;
  const bool interval = ParseIntervalFieldText(text, from, to);
  fuzz::Check(ParseIntervalFieldText(text, uf, ut) == interval, "signed and unsigned take the same intervals", text);
  if (interval) {
    fuzz::Check(Same(from, uf) && Same(to, ut), "signed and unsigned intervals agree", text);
    // A minus sign is the field's separator, so only non-negative parts come back.
    if (NonNegative(from) && NonNegative(to)) {
      DbDate f2, t2;
      std::string written = SetIntervalFieldText(from, to);
      fuzz::Check(ParseIntervalFieldText(written, f2, t2) && f2 == Shown(from) && t2 == to, "an interval reads back",
                  written);
      fuzz::Check(ParseIntervalFieldText("[" + SetDateFieldText(from) + " - " + SetDateFieldText(to) + "]", f2, t2),
                  "the picker's form reads", written);
    }
  }

  DbDate sql;
  ParseSqlDate(text.c_str(), sql);  // the text as a NUL-terminated column
  if (sql.year >= 0 && sql.year <= 9999 && sql.month >= 0 && sql.month <= 99 && sql.day >= 0 && sql.day <= 99) {
    char column[16];
    std::snprintf(column, sizeof column, "%04d-%02d-%02d", sql.year, sql.month, sql.day);
    DbDate back;
    ParseSqlDate(column, back);
    fuzz::Check(back == sql, "a server date reads back", column);
  }
  return 0;
}
