#pragma once
// What a test needs around it: the private server of the test run, scratch
// folders, the database log and the message sink captured.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "db/connection.h"

namespace kovra::test {

struct ServerInfo {
  std::string dir;
  int port = 0;
  std::string socket;
  std::string rootPassword;
  std::string serviceUser;
  std::string servicePassword;
  std::string adminPassword;
};

// The server of the test run (the fixture kovra_server, KOVRA_TEST_SERVER_DIR);
// aborts the test run with a clear message when there is none.
const ServerInfo& Server();

// The reads of a logged-in session that see every row: Administrator's own
// account on the read views (what the service account read before every
// read became the user's own).
ConnectionParams ReadEverythingParams();
// The login window's account (service.cnf), on the one view it may read.
ConnectionParams LoginListParams();
ConnectionParams AdminParams();
ConnectionParams ParamsFor(const std::string& user, const std::string& password);
// The same for a server of a test's own on this port of the loopback.
ConnectionParams LoopbackParams(int port, const std::string& user, const std::string& password);
// The test server speaks TLS with a certificate of the CA in its folder's
// tls/ (beside a client certificate of the same CA).
TlsOptions ServerTls();
std::string ServerTlsFile(std::string_view name);  // e.g. "client-key.pem"
// The server's own Ssl_cipher of a connection: empty when it is in the clear.
std::string SessionCipher(MYSQL* connection);

// Runs one of the project's scripts (scripts/NAME) with arguments, standard
// output and error going to *output; its exit status.
int RunScript(const std::string& name, const std::vector<std::string>& args,
              std::string* output = nullptr);

// Root over the socket, for setting up and inspecting the server.
DbConnection RootConnection();
// Runs a statement as root; fails the test when it is refused.
void RootExec(const std::string& sql);
// KILL CONNECTION of a client's connection, as another client would, and
// the wait until the server has closed it (KILL only asks).
void KillAndWait(MYSQL* connection);
// Cuts a client's connection on its own side, as a network that drops does:
// whatever the server has answered is never read.
void CutOnClientSide(MYSQL* connection);
// The rows of a query as root, fields joined by '\t'.
std::vector<std::string> RootQuery(const std::string& sql);
// The same on another server's root connection.
std::vector<std::string> RootQueryOn(MYSQL* root, const std::string& sql);
// Runs a file of statements as root, as the mariadb client would (its own
// SET NAMES included); fails the test on the first one refused.
void RootExecFile(const std::string& path);
std::vector<std::string> GrantsOf(const std::string& account);  // e.g. "'bob'@'%'"
// A grant with each of its column lists sorted (SHOW GRANTS lists them in
// no fixed order).
std::string SortedColumns(const std::string& grant);
bool AccountExists(const std::string& user, const std::string& host);

// Empty data tables and a users table holding only Administrator.
void ResetTables();

// Fills a code list of a configuration with these texts (UTF-8 in the
// sources, cp1251 in the list).
void SetCodeList(Configuration& config, CodeListId list, std::initializer_list<const char*> names);

// A name no other test of this run uses.
std::string UniqueName(std::string_view prefix);

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Runs fn as a user without privileges and returns what it returns: as the
// test itself when it is not root; as root, in a child process as the user
// nobody, the folders given made that user's first (so that a file's mode,
// not root's rights, decides what fn may read or write there).
std::string AsUnprivileged(const std::vector<std::string>& folders, const std::function<std::string()>& fn);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view bytes);

// Points the database log into a scratch folder and records the message sink.
class Capture {
 public:
  Capture();
  ~Capture();
  std::vector<std::string> LogLines() const;
  void ClearLog();
  std::vector<std::string> messages;
  const ScratchDir& dir() const { return dir_; }

 private:
  ScratchDir dir_;
};

// A test against the server: known tables, captured log and messages, and
// the logged-in connection opened as Administrator.
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  MYSQL* admin() const;
  Capture* capture = nullptr;
};

}  // namespace kovra::test
