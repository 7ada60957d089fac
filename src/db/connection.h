#pragma once
// Connections to the server: their parameters, the one routine that opens
// them, and the conventions every statement shares (missing value, masks).
#include <mysql.h>

#include <string>
#include <string_view>
#include <vector>

#include "config/tls_options.h"

namespace kovra {

struct ConnectionParams {
  std::string host;
  std::string user;
  std::string password;
  std::string database;
  int port = 0;
  TlsOptions tls;
  // The application user a service-account connection acts for (cp1251):
  // sent as @kovra_user, which the audit trail keeps as the program's claim.
  // Empty: not sent.
  std::string applicationUser;
  // Read and write timeout in seconds: a server that hangs makes the
  // statement fail as a lost connection instead of blocking for ever.
  unsigned ioTimeout = 60;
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
  DbConnection(DbConnection&& o) noexcept : mysql_(o.mysql_), failedOnTls_(o.failedOnTls_) {
    o.mysql_ = nullptr;
  }
  DbConnection& operator=(DbConnection&& o) noexcept;

  MYSQL* get() const { return mysql_; }
  bool IsOpen() const { return mysql_ != nullptr; }
  // The last Connect on this handle failed on TLS: the server's certificate
  // did not verify, the server offers no TLS, or a certificate file could not
  // be read.
  bool FailedOnTls() const { return failedOnTls_; }
  void Close();
  // Takes over a handle opened elsewhere (root connections of the tests).
  void Adopt(MYSQL* m) { Close(); mysql_ = m; }

 private:
  friend int Connect(DbConnection& handle, const ConnectionParams& params);
  MYSQL* mysql_ = nullptr;
  bool failedOnTls_ = false;
};

// Opens the connection with character set cp1251, TLS when params.tls asks
// for it, and the session settings the statements rely on. 0 on success; -1
// after logging "Failed to connect to the database" and the server's error
// text.
int Connect(DbConnection& handle, const ConnectionParams& params);

// Stops what another connection of the same account runs: ends that
// connection on the server (by its thread id, mysql_thread_id), from a
// connection of its own opened with params. An account may end its own
// connections without any right. 0 when the server took it.
int EndConnection(const ConnectionParams& params, unsigned long threadId);

// A statement failed because the connection itself is gone: the server went
// away or restarted, the network broke, or the connection was killed. The
// connection cannot be used again; a new one must be opened.
bool IsConnectionGone(unsigned error);
// No server could be reached to open a connection.
bool IsNoServer(unsigned error);
// The server refused a statement for want of a right (a grant).
bool IsRefusal(unsigned error);

// What the user is told when a connection failed on TLS (UTF-8).
inline constexpr const char* kTlsFailureText =
    "Не удается установить защищенное соединение с сервером базы данных: сертификат "
    "сервера не прошел проверку, сервер не поддерживает TLS или не читаются файлы "
    "сертификатов. Подробности записаны в журнал dblog в папке данных.";

// Which server a connection reached: the few settings and statements that
// only MariaDB knows are chosen by it.
enum class ServerFlavour { MariaDB, MySQL };
ServerFlavour FlavourOf(MYSQL* connection);
ServerFlavour FlavourOfVersion(std::string_view serverInfo);

// The session settings the statements rely on, one statement each.
std::vector<std::string> SessionSetup(ServerFlavour flavour);
// Runs them; a refused one is logged and skipped, never failing the
// connection. Returns how many were refused.
int ApplySessionSetup(MYSQL* connection, const std::vector<std::string>& statements);

// The statement that tells the audit trail's triggers which application
// user the connection acts for; the name escaped with escape.
std::string ClaimSql(std::string_view escapedUser);

// The missing-value double, stored in every result slot and bound that has no
// value.
constexpr double NO_VALUE = -172459.0;
constexpr bool IsNoValue(double x) { return x <= -1e30 || x >= 1e30 || x == NO_VALUE; }

// The server's side of MaskMatch: "*" -> ".*", "?" -> ".", "+" -> "..*",
// anchored with ^ and \z (the very end: "$" also takes a final line feed);
// every other REGEXP character is escaped, so the pattern is always valid
// and a mask selects on the server what it matches in the client (stored
// text always finds itself). A piece between two "*" is found at its first
// place, in an atomic group: no mask makes the server backtrack.
std::string MaskToRegexp(std::string_view mask);

}  // namespace kovra
