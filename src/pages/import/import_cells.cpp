/*
 * Turns the text of a cell into a trimmed string, an ID or a date. The parsers return nullopt
 * unless the whole text fits, which lets the caller flag the cell. DateOfText has its numbers
 * confirmed by ValidDay, while DateOfSerial computes the day from a range-checked number.
 */
#include "pages/import/import_cells.h"

#include "config/numbers.h"

namespace kovra {

std::string Trimmed(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
}

bool ValidDay(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::optional<DbDate> DateOfSerial(double serial) {
  // Written as a negation so that NaN is refused too. The last day accepted, 2958465, is
  // 9999-12-31.
  if (!(serial >= 1 && serial < 2958466)) return std::nullopt;
  int64_t n = static_cast<int64_t>(serial);
  if (n == 60) return std::nullopt;
  // Numbers after the phantom day 60 are one too high: 61 becomes 60, which is 1 March 1900.
  if (n > 60) --n;
  // Days from 1899-12-31 to a civil date (Howard Hinnant's algorithm).
  const int64_t z = n - 25568 + 719468;  // day 1 is 1900-01-01, 25567 days before 1970
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Months count from March here, so January and February are 10 and 11 and belong to the next
  // civil year.
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  return DbDate{y, m, d};
}

// "YYYY-MM-DD" (the export's text), or "DD.MM.YYYY" as typed in Russia.
std::optional<DbDate> DateOfText(const std::string& t) {
  int parts[3] = {0, 0, 0};
  size_t used = 0, at = 0;
  char sep = 0;
  for (int i = 0; i < 3; ++i) {
    const auto v = ParseInt(std::string_view(t).substr(at), &used);
    if (!v || used == 0 || t[at] == ' ' || t[at] == '-' || t[at] == '+' || *v > 99999) return std::nullopt;
    parts[i] = static_cast<int>(*v);
    at += used;
    if (i == 2) break;
    if (at >= t.size() || (t[at] != '-' && t[at] != '.') || (sep && t[at] != sep)) return std::nullopt;
    sep = t[at++];
  }
  if (at != t.size()) return std::nullopt;
  // The separator decides the order: "05.03.2024" is 5 March. Mixed separators were refused above.
  DbDate d = sep == '-' ? DbDate{parts[0], parts[1], parts[2]} : DbDate{parts[2], parts[1], parts[0]};
  if (!ValidDay(d.year, d.month, d.day)) return std::nullopt;
  return d;
}

std::optional<uint64_t> IdOf(const SheetCell& c) {
  const std::string t = Trimmed(c.text);
  size_t used = 0;
  // Tried first, so that long IDs written as digits keep every digit; the double below is exact
  // only up to 2^53, and its round trip refuses 12.5.
  if (const auto v = ParseU64(t, &used); v && used == t.size() && *v > 0) return v;
  if (const auto d = ParseDouble(t, &used); d && used == t.size() && *d >= 1 && *d <= 9007199254740992.0 &&
                                            *d == static_cast<double>(static_cast<uint64_t>(*d)))
    return static_cast<uint64_t>(*d);
  return std::nullopt;
}

}  // namespace kovra
