#include "db/connection.h"

#include <errmsg.h>

#include <algorithm>

#include "db/dblog.h"
#include "db/statement.h"

namespace kovra {

DbConnection& DbConnection::operator=(DbConnection&& o) noexcept {
  if (this != &o) {
    Close();
    mysql_ = o.mysql_;
    failedOnTls_ = o.failedOnTls_;
    o.mysql_ = nullptr;
  }
  return *this;
}

void DbConnection::Close() {
  if (mysql_) {
    ForgetLost(mysql_);
    mysql_close(mysql_);
    mysql_ = nullptr;
  }
}

namespace {

int Fail(MYSQL* m, const char* error) {
  LogLine("Failed to connect to the database");
  LogLine(error ? error : (m ? mysql_error(m) : ""));
  if (m) mysql_close(m);
  return -1;
}

// Required and verified, so that a certificate that does not verify or a
// server without TLS fails the connection instead of falling back to the
// clear.
bool SetTlsOptions(MYSQL* m, const TlsOptions& tls) {
  auto file = [](const std::string& path) { return path.empty() ? nullptr : path.c_str(); };
  my_bool on = 1;
  return mysql_options(m, MYSQL_OPT_SSL_CA, file(tls.ca)) == 0 &&
         mysql_options(m, MYSQL_OPT_SSL_CERT, file(tls.cert)) == 0 &&
         mysql_options(m, MYSQL_OPT_SSL_KEY, file(tls.key)) == 0 &&
         mysql_options(m, MYSQL_OPT_SSL_ENFORCE, &on) == 0 &&
         mysql_options(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on) == 0;
}

}  // namespace

int Connect(DbConnection& handle, const ConnectionParams& params) {
  handle.Close();
  handle.failedOnTls_ = false;
  for (const std::string* s : {&params.host, &params.user, &params.password, &params.database})
    if (s->size() > kConnectionParamMax) return Fail(nullptr, "Connection parameter too long");
  MYSQL* m = mysql_init(nullptr);
  if (!m) return Fail(nullptr, "Failed to allocate memory");
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "cp1251");
  const unsigned io = params.ioTimeout ? params.ioTimeout : 60;
  unsigned timeout = std::min(10u, io);  // a server that hangs answers no handshake either
  mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &io);
  mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &io);
  // Only the plugins that never send the password itself: a server that asks
  // for it in the clear (mysql_clear_password, dialog) gets nothing.
  if (mysql_optionsv(m, MARIADB_OPT_RESTRICTED_AUTH, "mysql_native_password,client_ed25519") != 0)
    return Fail(m, "The client library cannot restrict the authentication plugins");
  my_bool off = 0;
  mysql_options(m, MYSQL_ENABLE_CLEARTEXT_PLUGIN, &off);
  // Every connection is encrypted and checks the server against a CA: no
  // password ever goes to a server that is not the lab's.
  if (params.tls.ca.empty()) {
    handle.failedOnTls_ = true;
    return Fail(m, "No CA file to verify the server with: set ssl-ca in service.cnf or KOVRA_SSL_CA");
  }
  if (!SetTlsOptions(m, params.tls)) {
    handle.failedOnTls_ = true;
    return Fail(m, "The client library refused the TLS options");
  }
  // An UPDATE reports the rows it found, not only those it changed: a row
  // another client deleted is told from one that already held the values.
  if (!mysql_real_connect(m, params.host.c_str(), params.user.c_str(), params.password.c_str(),
                          params.database.c_str(), static_cast<unsigned>(params.port), nullptr,
                          CLIENT_FOUND_ROWS)) {
    handle.failedOnTls_ = mysql_errno(m) == CR_SSL_CONNECTION_ERROR;
    NoteConnectFailure(mysql_errno(m));
    return Fail(m, nullptr);
  }
  if (!mysql_get_ssl_cipher(m)) {
    handle.failedOnTls_ = true;
    return Fail(m, "TLS was required but the connection is not encrypted");
  }
  std::vector<std::string> setup = SessionSetup(FlavourOf(m));
  if (!params.applicationUser.empty()) {
    std::string escaped(params.applicationUser.size() * 2 + 1, '\0');
    escaped.resize(mysql_real_escape_string(m, escaped.data(), params.applicationUser.data(),
                                            static_cast<unsigned long>(params.applicationUser.size())));
    setup.push_back(ClaimSql(escaped));
  }
  ApplySessionSetup(m, setup);
  handle.mysql_ = m;
  return 0;
}

int EndConnection(const ConnectionParams& params, unsigned long threadId) {
  DbConnection other;
  if (Connect(other, params) != 0) return -1;
  return Execute(other.get(), "KILL CONNECTION " + std::to_string(threadId), "Failed to end a connection");
}

bool IsNoServer(unsigned error) {
  switch (error) {
    case CR_CONNECTION_ERROR:     // 2002
    case CR_CONN_HOST_ERROR:      // 2003
    case CR_UNKNOWN_HOST:         // 2005
    case CR_SERVER_HANDSHAKE_ERR: // 2012
    case 1040:                    // too many connections
      return true;
    default:
      return false;
  }
}

bool IsConnectionGone(unsigned error) {
  switch (error) {
    case CR_SERVER_GONE_ERROR:   // 2006
    case CR_SERVER_LOST:         // 2013
    case CR_SSL_CONNECTION_ERROR:  // 2026: a TLS connection whose server died
    case 2055:                   // lost connection, with the system's reason
    case 1053:                   // the server is shutting down
    case 1927:                   // the connection was killed
      return true;
    default:
      return false;
  }
}

bool IsRefusal(unsigned error) {
  switch (error) {
    case 1044:  // access denied to the database
    case 1045:  // access denied for the user
    case 1142:  // a command denied on a table
    case 1143:  // a command denied on a column
    case 1227:  // a right such as CREATE USER is needed
    case 1370:  // a routine denied
    case 1410:  // may not grant
      return true;
    default:
      return false;
  }
}

ServerFlavour FlavourOfVersion(std::string_view info) {
  return info.find("MariaDB") != std::string_view::npos ? ServerFlavour::MariaDB : ServerFlavour::MySQL;
}

ServerFlavour FlavourOf(MYSQL* m) {
  const char* info = m ? mysql_get_server_info(m) : nullptr;
  return FlavourOfVersion(info ? info : "");
}

// What the statements expect of the server: strict, but the zero date 0-0-0
// is a valid "no date". On MariaDB "." in REGEXP also matches a line end, so
// masks match multi-line comments; MySQL has no such session setting, and
// NO_AUTO_CREATE_USER is gone from its modes.
std::vector<std::string> SessionSetup(ServerFlavour flavour) {
  if (flavour == ServerFlavour::MariaDB)
    return {"SET SESSION sql_mode='STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,"
            "NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION'",
            "SET SESSION default_regex_flags='DOTALL'"};
  return {"SET SESSION sql_mode='STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'"};
}

int ApplySessionSetup(MYSQL* m, const std::vector<std::string>& statements) {
  int refused = 0;
  for (const std::string& sql : statements) {
    if (mysql_real_query(m, sql.data(), static_cast<unsigned long>(sql.size())) == 0) continue;
    LogLine("Session setting refused: " + sql);
    LogLine(mysql_error(m));
    ++refused;
  }
  return refused;
}

std::string ClaimSql(std::string_view escapedUser) {
  return "SET @kovra_user = '" + std::string(escapedUser) + "'";
}

// Each piece between two runs goes in an atomic group at its earliest
// place: whatever a run would take beyond it, the next run can take as well,
// so nothing is ever tried twice and no mask meets the server's match limit
// (which would make it match nothing). The last piece ends the text.
std::string MaskToRegexp(std::string_view mask) {
  std::vector<std::string> pieces(1);  // the texts between runs ("*", or the run of "+")
  for (char c : mask) {
    switch (c) {
      case '*': pieces.emplace_back(); break;
      case '+': pieces.back() += '.', pieces.emplace_back(); break;
      case '?': pieces.back() += '.'; break;
      case '\\': case '^': case '$': case '.': case '|': case '(': case ')':
      case '[': case ']': case '{': case '}':
      // Unassigned in cp1251: the server reads it as "?" in its patterns.
      case '\x98':
        pieces.back() += '\\';
        pieces.back() += c;
        break;
      default: pieces.back() += c;
    }
  }
  std::string out = "^" + pieces.front();
  for (size_t i = 1; i + 1 < pieces.size(); ++i)
    if (!pieces[i].empty()) out += "(?>.*?" + pieces[i] + ")";
  if (pieces.size() > 1) out += ".*" + pieces.back();
  // "$" would also match before a final line feed.
  out += "\\z";
  return out;
}

}  // namespace kovra
