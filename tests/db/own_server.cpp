/*
 * Runs a private MariaDB server for tests that need to kill, pause or restart one. Helper scripts
 * create its directory, start it and bootstrap it, in that order, and the passwords are then read
 * from files in that directory. Directory and port stay the same across restarts, so connection
 * parameters handed out earlier remain valid. Control goes through the pid file and signals, while
 * root work uses the Unix socket.
 */
#include "db/login_context.h"
#include "own_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/test_env.h"

namespace kovra::test {
namespace {

// An empty key returns the whole first line, which suits files holding just a password or a pid.
// Otherwise the key must start the line and be followed directly by "=", so "user=bob" gives "bob"
// for "user". A missing file or key gives an empty string.
std::string FileValue(const std::string& path, const std::string& key) {
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line))
    if (key.empty() || line.rfind(key + "=", 0) == 0) return key.empty() ? line : line.substr(key.size() + 1);
  return {};
}

// The state letter follows the process name, as in "12 (mysqld) Z". The name may itself contain
// spaces or brackets, so the search is for the last closing bracket.
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';  // a zombie is gone
}

}  // namespace

// The process id in the directory name keeps test programs running side by side apart. The options
// go into the environment before any script runs, because the scripts inherit it.
OwnServer::OwnServer() : dir_(Server().dir + "/own-" + std::to_string(getpid())) {
  // A server that keeps every commit it reported, as a real one does.
  setenv("MARIADB_EXTRA_OPTS",
         "--innodb-flush-log-at-trx-commit=1 --innodb-buffer-pool-size=32M --skip-innodb-adaptive-hash-index", 1);
  std::string out;
  if (RunScript("mariadb-private", {"init", dir_}, &out) != 0) {
    ADD_FAILURE() << "cannot make the own server: " << out;
    return;
  }
  rootPassword_ = FileValue(dir_ + "/root.cnf", "password");
  // Another process can take the port between the lookup and the start, so each attempt asks for a
  // new one.
  for (int attempt = 0; attempt < 5 && !ok_; ++attempt) {
    port_ = std::stoi([] {
      std::string p;
      RunScript("free-port", {}, &p);
      return p;
    }());
    ok_ = Start();
  }
  if (!ok_) {
    ADD_FAILURE() << "cannot start the own server";
    return;
  }
  if (RunScript("bootstrap", {"--client-cnf", dir_ + "/root.cnf", "--service-cnf", dir_ + "/service.cnf",
                              "--admin-password-file", dir_ + "/admin-password"},
                &out) != 0) {
    ADD_FAILURE() << "cannot bootstrap the own server: " << out;
    ok_ = false;
    return;
  }
  serviceUser_ = FileValue(dir_ + "/service.cnf", "user");
  servicePassword_ = FileValue(dir_ + "/service.cnf", "password");
  adminPassword_ = FileValue(dir_ + "/admin-password", "");
}

// The server is stopped before its files are removed, and the error code overload keeps a failed
// removal from throwing out of the destructor.
OwnServer::~OwnServer() {
  if (root_) mysql_close(root_);
  RunScript("mariadb-private", {"stop", dir_});
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

// Prints the failure without failing the test, since the constructor may still succeed on another
// port.
bool OwnServer::Start() {
  std::string out;
  if (RunScript("mariadb-private", {"start", dir_, std::to_string(port_)}, &out) == 0) return true;
  std::fprintf(stderr, "own server did not start: %s\n", out.c_str());
  return false;
}

// Waits up to 5 seconds (1000 times 5 ms) for the process to end, so that a following Restart
// doesn't meet the old one still holding the port and data files.
void OwnServer::KillHard() {
  std::string pidText = FileValue(dir_ + "/mysqld.pid", "");
  if (pidText.empty()) return;
  pid_t pid = static_cast<pid_t>(std::stol(pidText));
  if (kill(pid, SIGKILL) != 0) return;
  for (int i = 0; i < 1000 && !Gone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// A stopped process keeps its sockets open, so clients wait for an answer instead of seeing a lost
// connection, until Resume.
void OwnServer::Pause() {
  const std::string pidText = FileValue(dir_ + "/mysqld.pid", "");
  if (!pidText.empty()) kill(static_cast<pid_t>(std::stol(pidText)), SIGSTOP);
}

void OwnServer::Resume() {
  const std::string pidText = FileValue(dir_ + "/mysqld.pid", "");
  if (!pidText.empty()) kill(static_cast<pid_t>(std::stol(pidText)), SIGCONT);
}

// The cached root connection belonged to the old process; dropping it makes root() connect anew on
// its next call.
bool OwnServer::Restart() {
  if (root_) mysql_close(root_), root_ = nullptr;
  return Start();
}

// The connection is opened on first use and stays owned by this object, so callers must not close
// it. After a failure the result is null and the next call tries again.
MYSQL* OwnServer::root() {
  if (root_) return root_;
  root_ = mysql_init(nullptr);
  mysql_options(root_, MYSQL_SET_CHARSET_NAME, "cp1251");
  const std::string socket = dir_ + "/mysqld.sock";
  if (!mysql_real_connect(root_, "localhost", "root", rootPassword_.c_str(), "Kovra", 0, socket.c_str(), 0)) {
    ADD_FAILURE() << "root cannot connect to the own server: " << mysql_error(root_);
    mysql_close(root_);
    root_ = nullptr;
  }
  return root_;
}

void OwnServer::KillConnection(unsigned long threadId) {
  // A connection of its own: the killer may run beside the test's thread.
  MYSQL* m = mysql_init(nullptr);
  const std::string socket = dir_ + "/mysqld.sock";
  if (mysql_real_connect(m, "localhost", "root", rootPassword_.c_str(), nullptr, 0, socket.c_str(), 0)) {
    std::string sql = "KILL CONNECTION " + std::to_string(threadId);
    mysql_query(m, sql.c_str());  // it may have ended already
  }
  // Needed even when connecting failed, because mysql_init allocated the handle.
  mysql_close(m);
}

// Starts from Admin() to share its port and CA file, then replaces the account and derives the
// login schema from the database name set there.
ConnectionParams OwnServer::Service() const {
  ConnectionParams p = Admin();
  p.user = serviceUser_;
  p.password = servicePassword_;
  p.database = LoginSchema(p.database);  // the login list's one view
  return p;
}

ConnectionParams OwnServer::Admin() const {
  ConnectionParams p = LoopbackParams(port_, "Administrator", adminPassword_);
  p.tls.ca = dir_ + "/tls/ca.pem";
  return p;
}

}  // namespace kovra::test
