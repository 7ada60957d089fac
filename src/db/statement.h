#pragma once
// Composing statement texts and running them. Every statement function builds
// its text with SqlFormat from its template (texts escaped through an Escape
// function first), so the text can be unit-tested without a server; the
// executor below runs it with the logging and checks of every statement.
#include <mysql.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "db/row.h"

namespace kovra {

// Escapes one text for a quoted SQL literal.
using Escape = std::function<std::string(std::string_view)>;

// mysql_real_escape_string on the statement's connection.
Escape EscapeOn(MYSQL* connection);

// The same rules without a connection (cp1251 is single-byte): NUL, \n, \r,
// \\, ', " and Ctrl-Z get a backslash. For statement-text tests.
std::string EscapePlain(std::string_view text);

// A statement argument: a text (already escaped), an integer or a double.
class SqlArg {
 public:
  SqlArg(std::string_view s) : v_(s) {}
  SqlArg(const std::string& s) : v_(std::string_view(s)) {}
  SqlArg(const char* s) : v_(std::string_view(s)) {}
  SqlArg(double d) : v_(d) {}
  template <typename T>
    requires std::is_integral_v<T>
  SqlArg(T i) : v_(static_cast<int64_t>(i)) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) v_ = static_cast<uint64_t>(i);
  }
  const auto& value() const { return v_; }

 private:
  std::variant<std::string_view, int64_t, uint64_t, double> v_;
};

// A NaN or infinity in a statement: such a value is never written.
struct NonFiniteValue : std::runtime_error {
  NonFiniteValue() : std::runtime_error("non-finite number in a statement") {}
};

// printf-like, locale-independent: %s, %d, %u (the value modulo 2^32),
// %04u, %llu, %lf (see FormatDouble), %%. Throws NonFiniteValue for a NaN
// or infinity under %lf, std::logic_error for a template/argument mismatch.
std::string SqlFormat(std::string_view fmt, std::initializer_list<SqlArg> args);

// Appends SqlFormat's output to text.
void SqlAppend(std::string& text, std::string_view fmt, std::initializer_list<SqlArg> args);

// A stored result, freed on every path.
class Result {
 public:
  Result() = default;
  explicit Result(MYSQL_RES* r) : res_(r, &mysql_free_result) {}
  MYSQL_RES* get() const { return res_.get(); }
  explicit operator bool() const { return res_ != nullptr; }
  unsigned Fields() const { return mysql_num_fields(res_.get()); }
  uint64_t Rows() const { return mysql_num_rows(res_.get()); }
  MYSQL_ROW Fetch() const { return mysql_fetch_row(res_.get()); }
  void Reset() { res_.reset(); }

 private:
  std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> res_{nullptr, &mysql_free_result};
};

// Runs a statement. On refusal logs failMessage (when not empty) and the
// server's error text; returns what mysql_real_query returned.
int Execute(MYSQL* connection, const std::string& sql, std::string_view failMessage);

// Sends one statement without logging: what mysql_real_query returns. Every
// statement of the statement functions goes out through here.
int Send(MYSQL* connection, std::string_view sql);

// The client library's error number of the last statement of this thread
// that failed since the current action began (0 when none did): pages tell
// a refusal by the server's grants, or a connection that could not be had,
// from other failures by it. An action begins when it asks for its
// connection, so no earlier failure is ever taken for its cause.
unsigned LastFailedStatementError();
void BeginAction();
// Takes over the failure of an action's statements that ran on another
// thread (a save's worker), for this thread's message.
void CarryFailure(unsigned error);
// A connection that could not be opened counts as the action's failure:
// no server reached.
void NoteConnectFailure(unsigned error);
// Whether a statement on this connection failed because the connection was
// gone (the mark lasts until the connection is closed).
bool MarkedLost(MYSQL* connection);
void ForgetLost(MYSQL* connection);

// Seen by every statement just before it is sent: fault and concurrency
// tests stop a write between its steps there. None in the program.
using StatementHook = std::function<void(MYSQL* connection, std::string_view sql)>;
void SetStatementHook(StatementHook hook);
// Seen by every statement after it went out and before its answer is read:
// fault tests lose the answer of a COMMIT the server has carried out there.
// None in the program.
void SetAnswerHook(StatementHook hook);

// Runs a select and stores its result: refusal logs failMessage and the
// server's text (the query's value); no result set logs noResultMessage and
// the server's text (-1); a column count other than fields logs
// "Incorrect number of fields" (-1).
int Select(MYSQL* connection, const std::string& sql, std::string_view failMessage,
           unsigned fields, Result& out,
           std::string_view noResultMessage = "Failed to extract results");

// Hands each of the result's counted rows to fn and stops at its first
// non-zero value; a row missing before the count is reached logs "Results
// are too short" (-1).
int ForEachRow(const Result& result, const std::function<int(MYSQL_ROW)>& fn);

// How a read travels. Binary: the statement text prepared without
// parameters and executed, its rows fetched into typed buffers; streamed one
// at a time, the client decodes while the server is still sending and never
// holds the whole result. Text: the whole result stored as texts, as Select
// does.
enum class Protocol { Binary, Text };

// Runs a select of many rows whose columns are of the given kinds and hands
// each row to fn, stopping at fn's first non-zero value; fn must not use the
// connection. With `count`, the rows are stored whole first and count
// receives their number before the first row (so a caller can allocate its
// records once); without, a binary read streams them. Results and log lines
// are those of Select and ForEachRow: over the binary protocol, a statement
// the server will not prepare or execute, or whose columns differ in number
// or type from `columns`, runs again over the text protocol, which then
// refuses or reads it as before; a connection lost on the way fails as the
// query would have (failMessage, the library's text, the query's value).
// Rows that cannot be fetched log "Failed to extract results" and the
// server's text (-1).
int SelectEach(MYSQL* connection, const std::string& sql, std::string_view failMessage,
               std::span<const ColumnKind> columns, const std::function<int(const Row&)>& fn,
               Protocol protocol = Protocol::Binary, const std::function<void(uint64_t)>& count = nullptr);

// The one row a result must hold: "Incorrect number of lines" for another
// count, "Results are too short" when it cannot be fetched (-1 for both).
int OnlyRow(const Result& r, MYSQL_ROW& row);

// "SELECT LAST_INSERT_ID();" read as an unsigned 64-bit number, with the
// log lines of a new-ID read.
int ReadNewId(MYSQL* connection, uint64_t& id);

// Runs fn inside one transaction; commits when it returns 0, else rolls back,
// as it does when an exception leaves fn (which then goes on). Inside a
// transaction already open on the connection, fn joins it: the outer one
// commits or rolls back the whole.
int InTransaction(MYSQL* connection, const std::function<int()>& fn);

// What a write returns when the row it was to change is gone (another client
// deleted it): nothing was changed.
constexpr int kRowGone = -2;

// What a transaction returns when its COMMIT was sent and the connection was
// lost before the answer came: the server may or may not hold the write.
// The caller reads the rows back before telling the user either.
constexpr int kCommitUnknown = -3;

// The number of rows the last statement on the connection changed (for an
// UPDATE: the rows it found, which every connection asks the server for).
uint64_t ChangedRows(MYSQL* connection);

}  // namespace kovra
