#pragma once
// Connections to the server: their parameters, the one routine that opens
// them, and the conventions every statement shares (missing value, masks).
#include <mysql.h>

#include <string>
#include <string_view>

namespace kovra {

struct ConnectionParams {
  std::string host;
  std::string user;
  std::string password;
  std::string database;
  int port = 0;
};

// Login name and password travel in 256-byte buffers: at most 255 bytes.
constexpr size_t kConnectionParamMax = 255;

// Owns one client handle; closed on destruction.
class DbConnection {
 public:
  DbConnection() = default;
  ~DbConnection() { Close(); }
  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;
  DbConnection(DbConnection&& o) noexcept : mysql_(o.mysql_) { o.mysql_ = nullptr; }
  DbConnection& operator=(DbConnection&& o) noexcept;

  MYSQL* get() const { return mysql_; }
  bool IsOpen() const { return mysql_ != nullptr; }
  void Close();
  // Takes over a handle opened elsewhere (root connections of the tests).
  void Adopt(MYSQL* m) { Close(); mysql_ = m; }

 private:
  friend int Connect(DbConnection& handle, const ConnectionParams& params);
  MYSQL* mysql_ = nullptr;
};

// Opens the connection with character set cp1251 and the session settings the
// statements rely on. 0 on success; -1 after logging "Failed to connect to the
// database" and the server's error text.
int Connect(DbConnection& handle, const ConnectionParams& params);

// The missing-value double, stored in every result slot and bound that has no
// value.
constexpr double NO_VALUE = -172459.0;
bool IsNoValue(double x);

// "*" -> ".*", "?" -> ".", anchored with ^ and $; nothing else is changed, so
// REGEXP metacharacters keep their meaning.
std::string MaskToRegexp(std::string_view mask);

}  // namespace kovra
