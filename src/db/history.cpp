/*
 * Reads the audit rows kept for one table row and folds them into the changes shown to a user.
 * SelectHistory checks the table name, runs the text from SelectTrailSql and turns each result row
 * into a TrailRecord, whose JSON columns go through ParseTrailValues and its JsonReader.
 * MergeTrail then joins the records by transaction, and it relies on the oldest-first order that
 * the statement asks for. The entries reach the caller only once the whole read has succeeded.
 */
#include "db/history.h"

#include "config/numbers.h"
#include "db/dblog.h"

namespace kovra {
namespace {

constexpr unsigned kTrailColumns = 8;

// A JSON text of the trail: its escapes back to bytes. \u escapes hold the
// control bytes the server escaped (below 0x20); any other code point, which
// the triggers never write, becomes '?'.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : s_(text) {}

  void SkipWhite() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool Eat(char c) {
    SkipWhite();
    if (i_ >= s_.size() || s_[i_] != c) return false;
    ++i_;
    return true;
  }
  bool AtEnd() {
    SkipWhite();
    return i_ == s_.size();
  }
  bool Peek(char c) {
    SkipWhite();
    return i_ < s_.size() && s_[i_] == c;
  }

  bool String(std::string& out) {
    out.clear();
    if (!Eat('"')) return false;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return false;
      switch (const char e = s_[i_++]) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (i_ + 4 > s_.size()) return false;
          unsigned code = 0;
          for (int k = 0; k < 4; ++k) {
            const char h = s_[i_++];
            unsigned digit;
            if (h >= '0' && h <= '9') digit = static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f') digit = static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') digit = static_cast<unsigned>(h - 'A' + 10);
            else return false;
            code = code * 16 + digit;
          }
          out += code < 0x80 ? static_cast<char>(code) : '?';
          break;
        }
        default: return false;
      }
    }
    return false;  // no closing quote
  }

  // A number, true, false or null as written; null gives an empty text.
  bool Bare(std::string& out) {
    SkipWhite();
    const size_t from = i_;
    while (i_ < s_.size() && s_[i_] != ',' && s_[i_] != '}' && s_[i_] != ' ' && s_[i_] != '\t' &&
           s_[i_] != '\n' && s_[i_] != '\r' && s_[i_] != '"' && s_[i_] != '{' && s_[i_] != '[' &&
           s_[i_] != ']' && s_[i_] != ':')
      ++i_;
    // Nothing was read, as in {"a":} or where a nested object or array begins, so the trail's flat
    // form is enforced here.
    if (i_ == from) return false;
    out.assign(s_.substr(from, i_ - from));
    // Only a bare null becomes empty; a quoted "null" goes through String and keeps its four
    // letters.
    if (out == "null") out.clear();
    return true;
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

TrailAction ActionOf(const char* text) {
  const std::string_view t = text ? text : "";
  if (t == "INSERT") return TrailAction::Insert;
  if (t == "DELETE") return TrailAction::Delete;
  return TrailAction::Update;
}

std::optional<TrailValues> ValuesOf(const char* text, unsigned long length) {
  if (!text) return std::nullopt;
  TrailValues values;
  // A malformed text is logged and yields present but empty values, so MergeTrail still sees that
  // the row existed on that side; nullopt is kept for an SQL NULL.
  if (!ParseTrailValues(std::string_view(text, length), values)) LogLine("Malformed row of the audit trail");
  return values;
}

}  // namespace

bool IsTrailTable(std::string_view table) {
  return table == "patients" || table == "samples" || table == "analysis" || table == "users";
}

bool ParseTrailValues(std::string_view json, TrailValues& out) {
  out.clear();
  JsonReader r(json);
  bool ok = r.Eat('{');
  if (ok && !r.Eat('}')) {
    // Runs once per field; a comma commits it to another, so {"a":1,} fails when String finds no
    // quote.
    do {
      TrailField f;
      ok = r.String(f.column) && r.Eat(':') && (r.Peek('"') ? r.String(f.value) : r.Bare(f.value));
      if (ok) out.push_back(std::move(f));
    } while (ok && r.Eat(','));
    ok = ok && r.Eat('}');
  }
  ok = ok && r.AtEnd();
  if (!ok) out.clear();
  return ok;
}

std::vector<HistoryEntry> MergeTrail(const std::vector<TrailRecord>& rows) {
  std::vector<HistoryEntry> out;
  for (size_t i = 0; i < rows.size();) {
    size_t last = i;
    // Only neighbouring records are joined, and an empty transaction never matches, so such a
    // record stays a group of one.
    while (last + 1 < rows.size() && !rows[i].transaction.empty() && rows[last + 1].transaction == rows[i].transaction &&
           rows[last + 1].serverUser == rows[i].serverUser)
      ++last;
    const TrailRecord& first = rows[i];
    const TrailRecord& end = rows[last];
    HistoryEntry e;
    e.changedAt = end.changedAt;
    e.serverUser = end.serverUser;
    e.claimedUser = end.claimedUser;
    // The action comes from the outer ends of the group, not from the stored actions: a DELETE
    // followed by an INSERT in one transaction has values before the first and after the last, so
    // it becomes an Update.
    if (first.before && end.after) {
      e.action = TrailAction::Update, e.before = *first.before, e.after = *end.after;
    } else if (end.after) {
      e.action = TrailAction::Insert, e.after = *end.after;
    } else {
      // Deleted; a row made and deleted in one transaction shows what it held.
      e.action = TrailAction::Delete;
      e.before = first.before ? *first.before : first.after ? *first.after : TrailValues{};
    }
    out.push_back(std::move(e));
    i = last + 1;
  }
  return {out.rbegin(), out.rend()};
}

// The column order is what SelectHistory indexes by number. ID settles the order of rows with an
// equal CHANGED_AT, which MergeTrail needs to find the first and last of a transaction.
std::string SelectTrailSql(std::string_view table, std::string_view rowId, const Escape& esc) {
  return SqlFormat(
      "SELECT ID, CHANGED_AT, SERVER_USER, IFNULL(CLAIMED_USER, ''), ACTION, TRX_ID, OLD_ROW, NEW_ROW "
      "FROM audit_history WHERE TABLE_NAME = '%s' AND ROW_ID = '%s' ORDER BY CHANGED_AT, ID;",
      {esc(table), esc(rowId)});
}

int SelectHistory(MYSQL* c, std::string_view table, std::string_view rowId, std::vector<HistoryEntry>& entries) {
  entries.clear();
  if (!IsTrailTable(table)) {
    LogLine("Failed to select the audit trail");
    LogLine("No audit trail for table " + std::string(table));
    return -1;
  }
  if (!c) return Execute(c, "", "Failed to select the audit trail");
  Result res;
  int rc = Select(c, SelectTrailSql(table, rowId, EscapeOn(c)), "Failed to select the audit trail", kTrailColumns, res);
  if (rc != 0) return rc;
  std::vector<TrailRecord> rows;
  rows.reserve(res.Rows());
  rc = ForEachRow(res, [&](MYSQL_ROW row) {
    // The lengths belong to the row just fetched, so they are asked for inside the callback and
    // used before the next fetch.
    const unsigned long* length = mysql_fetch_lengths(res.get());
    TrailRecord r;
    r.id = U64OrZero(row[0]);
    r.changedAt = row[1] ? row[1] : "";
    r.serverUser = row[2] ? row[2] : "";
    r.claimedUser = row[3] ? row[3] : "";
    r.action = ActionOf(row[4]);
    r.transaction = row[5] ? row[5] : "";
    r.before = ValuesOf(row[6], length[6]);
    r.after = ValuesOf(row[7], length[7]);
    rows.push_back(std::move(r));
    return 0;
  });
  if (rc != 0) return rc;
  entries = MergeTrail(rows);
  return 0;
}

}  // namespace kovra
