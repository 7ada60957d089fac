#include "db/statement.h"

#include <errmsg.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <vector>

#include "config/numbers.h"
#include "db/connection.h"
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

namespace {
StatementHook& AnswerHook() {
  static StatementHook hook;
  return hook;
}
}  // namespace

void SetAnswerHook(StatementHook hook) { AnswerHook() = std::move(hook); }

namespace {

// Reads and saves run on worker threads while the user waits: each thread
// keeps its own actions' failures.
thread_local unsigned lastFailure = 0;
std::atomic<MYSQL*> lost = nullptr;

// The transactions InTransaction holds open on this thread's connections.
// A failure that made the server roll the whole transaction back ends it
// here too: a statement sent after it would run on its own and be committed
// at once, outside the transaction that was to hold it.
struct OpenTransaction {
  MYSQL* connection;
  bool ended = false;
};
thread_local std::vector<OpenTransaction*> openTransactions;

OpenTransaction* OpenOn(MYSQL* connection) {
  for (OpenTransaction* t : openTransactions)
    if (t->connection == connection) return t;
  return nullptr;
}

// Errors after which the server holds no transaction any more: a deadlock's
// victim (a replicated cluster's refused write set says the same), a lock
// wait given up (rolled back whole under innodb_rollback_on_timeout), a
// failed commit, a node that left the cluster, and a connection gone.
bool EndsTransaction(unsigned error) {
  switch (error) {
    case 1213:  // ER_LOCK_DEADLOCK
    case 1205:  // ER_LOCK_WAIT_TIMEOUT
    case 1180:  // ER_ERROR_DURING_COMMIT
    case 1047:  // ER_UNKNOWN_COM_ERROR: a node not ready for statements
      return true;
    default:
      return IsConnectionGone(error);
  }
}

void NoteFailure(MYSQL* connection, unsigned error) {
  lastFailure = error;
  if (IsConnectionGone(error)) lost = connection;
  if (OpenTransaction* t = OpenOn(connection); t && EndsTransaction(error)) t->ended = true;
}

}  // namespace

unsigned LastFailedStatementError() { return lastFailure; }
void BeginAction() { lastFailure = 0; }
void CarryFailure(unsigned error) { lastFailure = error; }
// Whatever the reason (the log has it), the action had no connection.
void NoteConnectFailure(unsigned) { lastFailure = 2003; }
bool MarkedLost(MYSQL* connection) { return connection && connection == lost; }
void ForgetLost(MYSQL* connection) {
  MYSQL* expected = connection;
  lost.compare_exchange_strong(expected, nullptr);
}

int Send(MYSQL* connection, std::string_view sql) {
  // Not sent: the connection keeps the error that ended the transaction,
  // which the caller logs as this statement's failure.
  if (OpenTransaction* t = OpenOn(connection); t && t->ended) return 1;
  if (Hook()) Hook()(connection, sql);
  int rc;
  if (AnswerHook()) {
    rc = mysql_send_query(connection, sql.data(), static_cast<unsigned long>(sql.size()));
    if (rc == 0) {
      AnswerHook()(connection, sql);
      rc = mysql_read_query_result(connection) ? 1 : 0;
    }
  } else {
    rc = mysql_real_query(connection, sql.data(), static_cast<unsigned long>(sql.size()));
  }
  if (rc != 0) NoteFailure(connection, mysql_errno(connection));
  return rc;
}

uint64_t ChangedRows(MYSQL* connection) {
  my_ulonglong n = mysql_affected_rows(connection);
  return n == static_cast<my_ulonglong>(-1) ? 0 : n;
}

int Execute(MYSQL* connection, const std::string& sql, std::string_view failMessage) {
  if (!connection) {  // a connection that was never opened or has been closed
    if (!failMessage.empty()) LogLine(failMessage);
    LogLine("Not connected to the database");
    return -1;
  }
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

int ForEachRow(const Result& result, const std::function<int(MYSQL_ROW)>& fn) {
  for (uint64_t i = 0, n = result.Rows(); i < n; ++i) {
    MYSQL_ROW row = result.Fetch();
    if (!row) {
      LogLine("Results are too short");
      return -1;
    }
    if (int rc = fn(row); rc != 0) return rc;
  }
  return 0;
}

namespace {

bool TypeFits(ColumnKind kind, enum_field_types type) {
  switch (kind) {
    case ColumnKind::Integer:
      return type == MYSQL_TYPE_TINY || type == MYSQL_TYPE_SHORT || type == MYSQL_TYPE_INT24 ||
             type == MYSQL_TYPE_LONG || type == MYSQL_TYPE_LONGLONG;
    case ColumnKind::Double:
      return type == MYSQL_TYPE_DOUBLE;
    case ColumnKind::Date:
      return type == MYSQL_TYPE_DATE || type == MYSQL_TYPE_NEWDATE;
    case ColumnKind::Text:
      return type == MYSQL_TYPE_VARCHAR || type == MYSQL_TYPE_VAR_STRING || type == MYSQL_TYPE_STRING ||
             type == MYSQL_TYPE_TINY_BLOB || type == MYSQL_TYPE_BLOB || type == MYSQL_TYPE_MEDIUM_BLOB ||
             type == MYSQL_TYPE_LONG_BLOB;
  }
  return false;
}

// Room for a text before its first longer one arrives.
constexpr size_t kFirstTextRoom = 256;

// One select over the binary protocol, its rows fetched into typed buffers.
class BinaryRead {
 public:
  enum Started { kReading, kUseText, kFailed };

  // Prepared, of the expected columns, bound and executed: kReading. A step
  // that fails on the server's side (a refusal, a limit, other columns)
  // leaves the statement to the text protocol: kUseText. The client library's
  // own failure (the connection lost) is the one a query would meet too:
  // kFailed, see Error and QueryValue.
  Started Start(MYSQL* c, const std::string& sql, std::span<const ColumnKind> columns) {
    connection_ = c;
    stmt_.reset(mysql_stmt_init(c));
    if (!stmt_) return kUseText;
    if (mysql_stmt_prepare(stmt_.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0) return Refused();
    Result meta(mysql_stmt_result_metadata(stmt_.get()));
    if (!meta || meta.Fields() != columns.size()) return kUseText;
    cells_.resize(columns.size());
    binds_.assign(columns.size(), MYSQL_BIND{});
    for (size_t i = 0; i < columns.size(); ++i) {
      const MYSQL_FIELD* field = mysql_fetch_field_direct(meta.get(), static_cast<unsigned>(i));
      if (!TypeFits(columns[i], field->type)) return kUseText;
      BinaryCell& cell = cells_[i];
      cell.kind = columns[i];
      cell.isUnsigned = (field->flags & UNSIGNED_FLAG) != 0;
      MYSQL_BIND& b = binds_[i];
      b.is_null = &cell.isNull;
      b.error = &cell.truncated;
      b.length = &cell.length;
      switch (cell.kind) {
        case ColumnKind::Integer:
          b.buffer_type = MYSQL_TYPE_LONGLONG, b.buffer = &cell.value.integer, b.is_unsigned = cell.isUnsigned;
          break;
        case ColumnKind::Double: b.buffer_type = MYSQL_TYPE_DOUBLE, b.buffer = &cell.value.real; break;
        case ColumnKind::Date: b.buffer_type = MYSQL_TYPE_DATE, b.buffer = &cell.value.date; break;
        case ColumnKind::Text:
          cell.text.resize(kFirstTextRoom);
          b.buffer_type = MYSQL_TYPE_STRING, b.buffer = cell.text.data(), b.buffer_length = cell.text.size();
          texts_.push_back(i);
          break;
      }
    }
    if (mysql_stmt_bind_result(stmt_.get(), binds_.data()) != 0) return kUseText;
    return mysql_stmt_execute(stmt_.get()) == 0 ? kReading : Refused();
  }

  // The text of the last failure: the statement's, or the connection's when
  // a streamed fetch leaves it there.
  std::string Error() const {
    return mysql_stmt_errno(stmt_.get()) != 0 ? mysql_stmt_error(stmt_.get()) : mysql_error(connection_);
  }

  // What mysql_real_query returns for the same failure: -1 when the
  // statement could not be sent at all, 1 when its answer was lost.
  int QueryValue() const { return mysql_stmt_errno(stmt_.get()) == CR_SERVER_GONE_ERROR ? -1 : 1; }

  int ForEach(const std::function<int(const Row&)>& fn, const std::function<void(uint64_t)>& count) {
    if (count) {
      if (mysql_stmt_store_result(stmt_.get()) != 0) return FetchFailed();
      count(mysql_stmt_num_rows(stmt_.get()));
    }
    for (;;) {
      int rc = mysql_stmt_fetch(stmt_.get());
      if (rc == MYSQL_NO_DATA) return 0;
      if ((rc != 0 && rc != MYSQL_DATA_TRUNCATED) || FetchLongTexts() != 0) return FetchFailed();
      if (int r = fn(Row(cells_.data())); r != 0) return r;
    }
  }

 private:
  Started Refused() const {
    unsigned e = mysql_stmt_errno(stmt_.get());
    NoteFailure(connection_, e);
    bool client = (e >= CR_MIN_ERROR && e <= CR_MAX_ERROR) || (e >= CER_MIN_ERROR && e <= CER_MAX_ERROR);
    return client ? kFailed : kUseText;
  }

  int FetchFailed() {
    NoteFailure(connection_, mysql_stmt_errno(stmt_.get()) != 0 ? mysql_stmt_errno(stmt_.get()) : mysql_errno(connection_));
    LogLine("Failed to extract results");
    LogLine(Error());
    return -1;
  }

  // Texts longer than their buffers: the buffer grows to hold the text, the
  // text is fetched again whole, and later rows fetch into the larger buffer.
  int FetchLongTexts() {
    bool grown = false;
    for (size_t i : texts_) {
      BinaryCell& cell = cells_[i];
      if (cell.isNull || cell.length <= cell.text.size()) continue;
      cell.text.resize(std::max<size_t>(cell.length, cell.text.size() * 2));
      binds_[i].buffer = cell.text.data();
      binds_[i].buffer_length = cell.text.size();
      if (mysql_stmt_fetch_column(stmt_.get(), &binds_[i], static_cast<unsigned>(i), 0) != 0) return -1;
      grown = true;
    }
    return grown ? mysql_stmt_bind_result(stmt_.get(), binds_.data()) : 0;
  }

  MYSQL* connection_ = nullptr;
  std::unique_ptr<MYSQL_STMT, decltype(&mysql_stmt_close)> stmt_{nullptr, &mysql_stmt_close};
  std::vector<BinaryCell> cells_;
  std::vector<MYSQL_BIND> binds_;
  std::vector<size_t> texts_;  // columns that hold texts
};

}  // namespace

int SelectEach(MYSQL* connection, const std::string& sql, std::string_view failMessage,
               std::span<const ColumnKind> columns, const std::function<int(const Row&)>& fn,
               Protocol protocol, const std::function<void(uint64_t)>& count) {
  if (protocol == Protocol::Binary && connection) {
    BinaryRead read;
    switch (read.Start(connection, sql, columns)) {
      case BinaryRead::kReading: return read.ForEach(fn, count);
      case BinaryRead::kFailed:
        if (!failMessage.empty()) LogLine(failMessage);
        LogLine(read.Error());
        return read.QueryValue();
      case BinaryRead::kUseText: break;
    }
  }
  Result res;
  int rc = Select(connection, sql, failMessage, static_cast<unsigned>(columns.size()), res);
  if (rc != 0) return rc;
  if (count) count(res.Rows());
  return ForEachRow(res, [&](MYSQL_ROW row) { return fn(Row(row)); });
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
  OpenTransaction open{connection};
  openTransactions.push_back(&open);
  int rc;
  try {
    rc = fn();
  } catch (...) {
    // Never leave the connection inside an open transaction.
    std::erase(openTransactions, &open);
    Send(connection, "ROLLBACK");
    throw;
  }
  std::erase(openTransactions, &open);
  // A failure that fn passed over (a refusal it only logs) which ended the
  // transaction, or a server that holds none any more: a COMMIT now would
  // report as written what the server rolled back.
  if (rc == 0 && (open.ended || !(connection->server_status & SERVER_STATUS_IN_TRANS))) {
    LogLine("The transaction was rolled back by the server");
    if (open.ended) LogLine(mysql_error(connection));
    rc = -1;
  }
  if (rc == 0 && Send(connection, "COMMIT") != 0) {
    LogLine(mysql_error(connection));
    // Sent, and no answer: only the server knows whether it committed.
    if (IsConnectionGone(mysql_errno(connection))) {
      LogLine("The answer to COMMIT was lost; the write is to be checked on the server");
      return kCommitUnknown;
    }
    rc = -1;
  }
  if (rc != 0) Send(connection, "ROLLBACK");
  return rc;
}

}  // namespace kovra
