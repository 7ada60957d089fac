#include "db/statement.h"

#include <charconv>

#include "config/numbers.h"
#include "db/dblog.h"

namespace kovra {

Escape EscapeOn(MYSQL* connection) {
  return [connection](std::string_view text) {
    std::string out(text.size() * 2 + 1, '\0');
    unsigned long n = mysql_real_escape_string(connection, out.data(), text.data(),
                                               static_cast<unsigned long>(text.size()));
    out.resize(n);
    return out;
  };
}

std::string EscapePlain(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    switch (c) {
      case '\0': out += "\\0"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\032': out += "\\Z"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

void AppendUnsigned(std::string& out, uint64_t v, int width) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  for (int pad = width - static_cast<int>(r.ptr - buf); pad > 0; --pad) out += '0';
  out.append(buf, r.ptr);
}

[[noreturn]] void Mismatch(std::string_view fmt) {
  throw std::logic_error("statement template mismatch: " + std::string(fmt));
}

}  // namespace

void SqlAppend(std::string& out, std::string_view fmt, std::initializer_list<SqlArg> args) {
  auto arg = args.begin();
  auto next = [&]() -> const SqlArg& {
    if (arg == args.end()) Mismatch(fmt);
    return *arg++;
  };
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c != '%') {
      out += c;
      continue;
    }
    std::string_view conv = fmt.substr(i + 1);
    if (conv.starts_with("%")) {
      out += '%';
      i += 1;
    } else if (conv.starts_with("s")) {
      const auto* s = std::get_if<std::string_view>(&next().value());
      if (!s) Mismatch(fmt);
      out += *s;
      i += 1;
    } else if (conv.starts_with("llu")) {
      const auto& v = next().value();
      if (auto* u = std::get_if<uint64_t>(&v)) AppendUnsigned(out, *u, 0);
      else if (auto* s = std::get_if<int64_t>(&v)) AppendUnsigned(out, static_cast<uint64_t>(*s), 0);
      else Mismatch(fmt);
      i += 3;
    } else if (conv.starts_with("u") || conv.starts_with("04u")) {
      int width = conv[0] == '0' ? 4 : 0;
      const auto& v = next().value();
      uint64_t u;
      if (auto* p = std::get_if<uint64_t>(&v)) u = *p;
      else if (auto* s = std::get_if<int64_t>(&v)) u = static_cast<uint64_t>(*s);
      else Mismatch(fmt);
      AppendUnsigned(out, static_cast<uint32_t>(u), width);
      i += width ? 3 : 1;
    } else if (conv.starts_with("d")) {
      const auto* s = std::get_if<int64_t>(&next().value());
      if (!s) Mismatch(fmt);
      auto v = static_cast<int32_t>(*s);
      if (v < 0) out += '-';
      AppendUnsigned(out, v < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(v)) : uint64_t(v), 0);
      i += 1;
    } else if (conv.starts_with("lf")) {
      const auto* d = std::get_if<double>(&next().value());
      if (!d) Mismatch(fmt);
      auto text = FormatDouble(*d);
      if (!text) throw NonFiniteValue();
      out += *text;
      i += 2;
    } else {
      Mismatch(fmt);
    }
  }
  if (arg != args.end()) Mismatch(fmt);
}

std::string SqlFormat(std::string_view fmt, std::initializer_list<SqlArg> args) {
  std::string out;
  out.reserve(fmt.size() + 64);
  SqlAppend(out, fmt, args);
  return out;
}

namespace {
StatementHook& Hook() {
  static StatementHook hook;
  return hook;
}
}  // namespace

void SetStatementHook(StatementHook hook) { Hook() = std::move(hook); }

int Send(MYSQL* connection, std::string_view sql) {
  if (Hook()) Hook()(connection, sql);
  return mysql_real_query(connection, sql.data(), static_cast<unsigned long>(sql.size()));
}

uint64_t ChangedRows(MYSQL* connection) {
  my_ulonglong n = mysql_affected_rows(connection);
  return n == static_cast<my_ulonglong>(-1) ? 0 : n;
}

int Execute(MYSQL* connection, const std::string& sql, std::string_view failMessage) {
  int rc = Send(connection, sql);
  if (rc != 0) {
    if (!failMessage.empty()) LogLine(failMessage);
    LogLine(mysql_error(connection));
  }
  return rc;
}

int Select(MYSQL* connection, const std::string& sql, std::string_view failMessage,
           unsigned fields, Result& out, std::string_view noResultMessage) {
  out.Reset();
  int rc = Execute(connection, sql, failMessage);
  if (rc != 0) return rc;
  Result r(mysql_store_result(connection));
  if (!r) {
    LogLine(noResultMessage);
    LogLine(mysql_error(connection));
    return -1;
  }
  if (r.Fields() != fields) {
    LogLine("Incorrect number of fields");
    return -1;
  }
  out = std::move(r);
  return 0;
}

int OnlyRow(const Result& r, MYSQL_ROW& row) {
  if (r.Rows() != 1) {
    LogLine("Incorrect number of lines");
    return -1;
  }
  row = r.Fetch();
  if (!row) {
    LogLine("Results are too short");
    return -1;
  }
  return 0;
}

int ReadNewId(MYSQL* connection, uint64_t& id) {
  Result r;
  int rc = Select(connection, "SELECT LAST_INSERT_ID();", "Error in ID extraction", 1, r,
                  "Error in ID extraction");
  if (rc != 0) return rc;
  MYSQL_ROW row;
  if (OnlyRow(r, row) != 0) return -1;
  id = U64OrZero(row[0]);
  return 0;
}

int InTransaction(MYSQL* connection, const std::function<int()>& fn) {
  // START TRANSACTION inside a transaction would commit the outer one.
  if (connection->server_status & SERVER_STATUS_IN_TRANS) return fn();
  if (Send(connection, "START TRANSACTION") != 0) {
    LogLine(mysql_error(connection));
    return -1;
  }
  int rc;
  try {
    rc = fn();
  } catch (...) {
    // Never leave the connection inside an open transaction.
    Send(connection, "ROLLBACK");
    throw;
  }
  if (rc == 0 && Send(connection, "COMMIT") != 0) {
    LogLine(mysql_error(connection));
    rc = -1;
  }
  if (rc != 0) Send(connection, "ROLLBACK");
  return rc;
}

}  // namespace kovra
