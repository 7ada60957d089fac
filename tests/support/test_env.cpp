/*
 * Connects database tests to a running server described by the files of one folder. Server() reads
 * those files once per process, and connection parameters, TLS files and root logins are derived
 * from it. Root statements use one shared handle over the Unix socket, apart from the tested
 * connections over loopback TCP; that handle has no lock, so use it from one thread at a time.
 * DbTest resets the tables, starts a Capture and logs in through the global Login() state, and
 * takes login and capture down again after the test.
 */
#include "test_env.h"

#include "config/cp1251.h"

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "config/message_sink.h"
#include "db/dblog.h"
#include "db/login_context.h"

namespace kovra::test {
namespace {

std::string ReadTrimmed(const std::string& path) {
  // Trims line ends at the end alone: "3307\r\n" becomes "3307", while blanks stay.
  std::string s = ReadFileBytes(path);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Takes the first line starting with exactly "key=": for user, "user=abc" gives "abc", but "user =
// abc" is passed over. The value may itself contain '='. Without a match, or without the file, the
// result is empty.
std::string CnfValue(const std::string& path, const std::string& key) {
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

ServerInfo LoadServer() {
  const char* dir = std::getenv("KOVRA_TEST_SERVER_DIR");
  if (!dir || !*dir) {
    std::fprintf(stderr, "KOVRA_TEST_SERVER_DIR is not set: run the tests with ctest (or ./test)\n");
    std::abort();
  }
  // The fixture's link to the server's short folder under $TMPDIR: the
  // sockets of the servers tests start in its subfolders use the short path.
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(dir, ec);
  // The port file is the sign that a server was started in this folder.
  if (ec || !std::filesystem::exists(real / "port")) {
    std::fprintf(stderr,
                 "no test server in %s: ctest starts it (the test Fixture.ServerStart) for the tests "
                 "that require the fixture kovra_server\n",
                 dir);
    std::abort();
  }
  ServerInfo s;
  s.dir = real.string();
  s.port = std::stoi(ReadTrimmed(s.dir + "/port"));
  // A socket path must fit the roughly 100 bytes of sockaddr_un, so it is built from the resolved
  // folder.
  s.socket = s.dir + "/mysqld.sock";
  s.rootPassword = CnfValue(s.dir + "/root.cnf", "password");
  s.serviceUser = CnfValue(s.dir + "/service.cnf", "user");
  s.servicePassword = CnfValue(s.dir + "/service.cnf", "password");
  s.adminPassword = ReadTrimmed(s.dir + "/admin-password");
  return s;
}

}  // namespace

const ServerInfo& Server() {
  // Loaded at the first call, not at program start, so a test that needs no server runs without
  // one. Later changes to the files are not seen.
  static const ServerInfo info = LoadServer();
  return info;
}

ConnectionParams LoopbackParams(int port, const std::string& user, const std::string& password) {
  ConnectionParams p;
  // The client library takes "localhost" to mean the Unix socket; the number makes it use TCP and
  // the port.
  p.host = "127.0.0.1";
  p.port = port;
  p.database = "Kovra";
  p.user = user;
  p.password = password;
  return p;
}

// A server of its own sets its own CA.
ConnectionParams ParamsFor(const std::string& user, const std::string& password) {
  ConnectionParams p = LoopbackParams(Server().port, user, password);
  p.tls = ServerTls();
  return p;
}

ConnectionParams ReadEverythingParams() {
  ConnectionParams p = ParamsFor("Administrator", Server().adminPassword);
  p.database = ReadSchema(p.database);
  return p;
}

ConnectionParams LoginListParams() {
  ConnectionParams p = ParamsFor(Server().serviceUser, Server().servicePassword);
  p.database = LoginSchema(p.database);
  return p;
}
ConnectionParams AdminParams() { return ParamsFor("Administrator", Server().adminPassword); }

std::string ServerTlsFile(std::string_view name) { return Server().dir + "/tls/" + std::string(name); }
TlsOptions ServerTls() { return TlsOptions{ServerTlsFile("ca.pem"), "", ""}; }

std::string SessionCipher(MYSQL* connection) {
  // The answer is a name and a value, so the cipher is the second column. It is empty for a
  // session without TLS.
  if (mysql_query(connection, "SHOW STATUS LIKE 'Ssl_cipher'") != 0) {
    ADD_FAILURE() << mysql_error(connection);
    return {};
  }
  std::string cipher;
  if (MYSQL_RES* r = mysql_store_result(connection)) {
    if (MYSQL_ROW row = mysql_fetch_row(r); row && row[1]) cipher = row[1];
    mysql_free_result(r);
  }
  return cipher;
}

namespace {
// Inside single quotes the shell leaves everything alone but the quote itself, which is closed,
// escaped and reopened: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
}  // namespace

// Runs a script of the source tree and waits for it. Returns its exit code, or -1 when it could
// not be started or was ended by a signal; output, if given, receives what it printed.
int RunScript(const std::string& name, const std::vector<std::string>& args, std::string* output) {
  const char* source = std::getenv("KOVRA_SOURCE_DIR");
  if (!source || !*source) {
    ADD_FAILURE() << "KOVRA_SOURCE_DIR is not set: run the tests with ctest (or ./test)";
    return -1;
  }
  std::string command = ShellQuoted(std::string(source) + "/scripts/" + name);
  for (const std::string& a : args) command += " " + ShellQuoted(a);
  // A script that asks for input reads end of file instead of hanging, and its error messages join
  // the text read here.
  command += " </dev/null 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  // Reads to the end before pclose, so a script that prints more than the pipe holds can finish.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  int status = pclose(p);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
// Opened at first use and kept until the process ends. It aborts on failure, since no root helper
// could work without it.
MYSQL* RootHandle() {
  static MYSQL* m = [] {
    MYSQL* h = mysql_init(nullptr);
    // Must be set before connecting. Texts then travel as cp1251 bytes in both directions.
    mysql_options(h, MYSQL_SET_CHARSET_NAME, "cp1251");
    if (!mysql_real_connect(h, "localhost", "root", Server().rootPassword.c_str(), "Kovra", 0,
                            Server().socket.c_str(), 0)) {
      std::fprintf(stderr, "cannot connect as root: %s\n", mysql_error(h));
      std::abort();
    }
    return h;
  }();
  return m;
}
}  // namespace

DbConnection RootConnection() {
  // Tests that need a handle of their own get a fresh one through the socket.
  DbConnection c;
  MYSQL* h = mysql_init(nullptr);
  mysql_options(h, MYSQL_SET_CHARSET_NAME, "cp1251");
  if (!mysql_real_connect(h, "localhost", "root", Server().rootPassword.c_str(), "Kovra", 0,
                          Server().socket.c_str(), 0))
    ADD_FAILURE() << mysql_error(h);
  c.Adopt(h);
  return c;
}

void RootExec(const std::string& sql) {
  MYSQL* m = RootHandle();
  if (mysql_real_query(m, sql.data(), static_cast<unsigned long>(sql.size())) != 0)
    ADD_FAILURE() << "root statement refused: " << sql << ": " << mysql_error(m);
  while (mysql_next_result(m) == 0) {
  }
  // A result left unread would make the next command on this shared handle fail as out of sync.
  if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
}

void KillAndWait(MYSQL* connection) {
  const std::string id = std::to_string(mysql_thread_id(connection));
  RootExec("KILL CONNECTION " + id);
  // KILL returns before the server has dropped the thread, so the process list is polled: 500
  // times 10 ms, about five seconds at most.
  for (int i = 0; i < 500; ++i) {
    if (RootQuery("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id).at(0) == "0") return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Breaks the connection without telling the server, so a statement already sent may have been
// carried out although its answer is lost.
void CutOnClientSide(MYSQL* connection) {
  // A socket whose other end is closed takes the connection's descriptor:
  // the answer waiting in the old one is thrown away with it, and the next
  // read finds the end of the stream at once.
  const int fd = static_cast<int>(mysql_get_socket(connection));
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return;
  close(ends[1]);
  // Closes the old socket and puts the new one under the same number, which the MYSQL handle goes
  // on using.
  dup2(ends[0], fd);
  // Drops the spare descriptor; the copy under fd stays open.
  close(ends[0]);
}

std::vector<std::string> RootQuery(const std::string& sql) { return RootQueryOn(RootHandle(), sql); }

// Gives each row as one string with tabs between the columns: 1 and SQL NULL give "1\tNULL", the
// same as the text "NULL" would.
std::vector<std::string> RootQueryOn(MYSQL* m, const std::string& sql) {
  std::vector<std::string> rows;
  if (mysql_real_query(m, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
    ADD_FAILURE() << "root query refused: " << sql << ": " << mysql_error(m);
    return rows;
  }
  MYSQL_RES* r = mysql_store_result(m);
  // Statements without a result set, such as UPDATE, end here with no rows.
  if (!r) return rows;
  unsigned n = mysql_num_fields(r);
  while (MYSQL_ROW row = mysql_fetch_row(r)) {
    std::string line;
    for (unsigned i = 0; i < n; ++i) {
      if (i) line += '\t';
      line += row[i] ? row[i] : "NULL";
    }
    rows.push_back(line);
  }
  mysql_free_result(r);
  return rows;
}

void RootExecFile(const std::string& path) {
  const std::string sql = ReadFileBytes(path);
  // An unreadable file also reads as empty, so a wrong path fails here instead of passing as a
  // script without statements.
  if (sql.empty()) {
    ADD_FAILURE() << "no statements in " << path;
    return;
  }
  // A handle of its own, because the shared one neither allows several statements in one call nor
  // speaks UTF-8.
  MYSQL* h = mysql_init(nullptr);
  mysql_options(h, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (!mysql_real_connect(h, "localhost", "root", Server().rootPassword.c_str(), "Kovra", 0, Server().socket.c_str(),
                          CLIENT_MULTI_STATEMENTS)) {
    ADD_FAILURE() << "cannot connect as root: " << mysql_error(h);
    mysql_close(h);
    return;
  }
  int status = mysql_real_query(h, sql.data(), static_cast<unsigned long>(sql.size()));
  // An error in a later statement shows up only when its turn comes: if the third fails, the first
  // two results are fetched first, and what those two did stays done.
  while (status == 0) {
    if (MYSQL_RES* r = mysql_store_result(h)) mysql_free_result(r);
    status = mysql_next_result(h);  // -1: no more results
  }
  if (status > 0) ADD_FAILURE() << path << ": " << mysql_error(h);
  mysql_close(h);
}

std::vector<std::string> GrantsOf(const std::string& account) {
  // The account goes into the statement as it stands, so the caller passes it quoted, as
  // 'name'@'host'.
  auto rows = RootQuery("SHOW GRANTS FOR " + account);
  std::vector<std::string> out;
  for (auto& r : rows) {
    // The USAGE line carries the password hash: keep only its start.
    if (r.rfind("GRANT USAGE ON *.*", 0) == 0) continue;
    out.push_back(r);
  }
  return out;
}

// MariaDB keeps accounts as pairs of user and host, so the same user under another host does not
// count.
bool AccountExists(const std::string& user, const std::string& host) {
  return !RootQuery("SELECT 1 FROM mysql.global_priv WHERE User='" + user + "' AND Host='" + host + "'")
              .empty();
}

void ResetTables() {
  // New IDs start from 1 again, whatever the tests before inserted.
  for (const char* table : {"patients", "samples", "analysis"}) {
    // The rows must go first: the counter cannot be set below the highest ID still in the table.
    RootExec(std::string("DELETE FROM Kovra.") + table);
    RootExec(std::string("ALTER TABLE Kovra.") + table + " AUTO_INCREMENT = 1");
  }
  RootExec("DELETE FROM Kovra.users WHERE ID <> 'Administrator'");
  // Adds the administrator's row if a test removed it. An existing row is left as it is, so the
  // UPDATE after it is needed to restore a changed role.
  RootExec(
      "INSERT IGNORE INTO Kovra.users VALUES ('Administrator', '', '', '', '', 1024)");
  RootExec("UPDATE Kovra.users SET ROLE=1024 WHERE ID='Administrator'");
}

// Fills the list from the start and sets the count: two names give count 2, and older names behind
// them stay but are no longer counted. There must not be more names than the array holds.
void SetCodeList(Configuration& c, CodeListId id, std::initializer_list<const char*> names) {
  int i = 0;
  for (const char* n : names) c.lists[id].names[static_cast<size_t>(i++)] = Cp(n);
  c.lists[id].count = i;
}

// The process ID keeps test programs running side by side apart, the counter the calls within one:
// role_4711_1, then role_4711_2.
std::string UniqueName(std::string_view prefix) {
  static std::atomic<int> counter{0};
  return std::string(prefix) + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

ScratchDir::ScratchDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kovra-test-XXXXXX").string();
  // Replaces the X's in place, so tmpl holds the real name afterwards, and creates the folder for
  // its owner alone.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  // A folder gets its rights when it is visited, before the iterator steps down into it. Errors in
  // changing rights or removing are ignored.
  std::error_code ec;
  // Folders a test made read-only must be writable again to be removed.
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

// Root is not held back by permission bits, so a test of a read-only folder would prove nothing.
// As root, fn therefore runs in a child process as nobody, and its string comes back through a
// pipe; anything else it changes in memory stays in the child.
std::string AsUnprivileged(const std::vector<std::string>& folders, const std::function<std::string()>& fn) {
  if (geteuid() != 0) return fn();
  const passwd* nobody = getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  for (const std::string& folder : folders) {
    std::error_code ec;
    if (chown(folder.c_str(), uid, gid) != 0) ADD_FAILURE() << "cannot give " << folder << " to nobody";
    // lchown changes a link itself, not the file it points to.
    for (auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
      if (lchown(e.path().c_str(), uid, gid) != 0) ADD_FAILURE() << "cannot give " << e.path() << " to nobody";
  }
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    // The user ID goes last: once it is given up, the process may no longer change its groups.
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() != uid) _exit(3);
    const std::string result = fn();
    // write may take just part of the bytes, so it is repeated from where it stopped.
    for (size_t done = 0; done < result.size();) {
      ssize_t n = write(out[1], result.data() + done, result.size() - done);
      if (n <= 0) _exit(4);
      done += static_cast<size_t>(n);
    }
    _exit(0);  // the parent's gtest state and static objects are not the child's to end
  }
  // While the parent held this end open, the read loop below would never see the end of the
  // stream.
  close(out[1]);
  std::string result;
  char buf[4096];
  // Reading comes before waiting: a child with more output than the pipe holds would otherwise
  // block while the parent waits for it.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<size_t>(n));
  close(out[0]);
  // The raw status is reported: on Linux exit code 3, a failed change of user, shows as 768, and
  // 4, a failed write, as 1024.
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    ADD_FAILURE() << "the unprivileged run failed (status " << status << ")";
  return result;
}

// A missing file gives the same empty string as an empty one; LogLines relies on this when nothing
// has been logged.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The log path and the message sink are global, so one Capture may live at a time. The sink keeps
// a pointer to this object.
Capture::Capture() {
  DbLog::SetPath(dir_.path());
  SetMessageSink([this](const std::string& text) { messages.push_back(text); });
}

Capture::~Capture() {
  // The sink goes first, as it would otherwise point to a destroyed object. The log is then led
  // away from dir_, whose folder is removed after this body.
  SetMessageSink(nullptr);
  DbLog::SetPath("/nonexistent-kovra-log-folder");
}

std::vector<std::string> Capture::LogLines() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFileBytes(DbLog::Path()));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

void Capture::ClearLog() { std::filesystem::remove(DbLog::Path()); }

void DbTest::SetUp() {
  ResetTables();
  // Starts before the connection, so a failed login can be read in the log. If the ASSERT below
  // fails, googletest skips the test body but still calls TearDown.
  capture = new Capture();
  Login().serviceParams = ReadEverythingParams();
  ASSERT_EQ(Connect(Login().connection, AdminParams()), 0) << "Administrator cannot connect";
}

void DbTest::TearDown() {
  Login().connection.Close();
  Login().currentUser = {};
  delete capture;
  capture = nullptr;
}

// The handle still belongs to Login() and is good until that connection is closed or made anew.
MYSQL* DbTest::admin() const { return Login().connection.get(); }

// Puts the columns in each pair of parentheses in order, so grants can be compared whatever order
// they are listed in: "SELECT (b, a), UPDATE (c)" becomes "SELECT (a, b), UPDATE (c)". A column
// named twice is kept once.
std::string SortedColumns(const std::string& grant) {
  std::string out;
  size_t at = 0;
  for (size_t open; (open = grant.find('(', at)) != std::string::npos;) {
    size_t close = grant.find(')', open);
    if (close == std::string::npos) break;
    std::set<std::string> cols;
    std::string col;
    // The added comma closes the last column, which would otherwise never reach the set.
    for (char c : grant.substr(open + 1, close - open - 1) + ",")
      if (c == ',') cols.insert(col), col.clear();
      else if (c != ' ') col += c;
    out += grant.substr(at, open + 1 - at);
    for (auto it = cols.begin(); it != cols.end(); ++it) out += (it == cols.begin() ? "" : ", ") + *it;
    // Points at the closing parenthesis itself, which is copied with the next piece or the rest.
    at = close;
  }
  return out + grant.substr(at);
}

}  // namespace kovra::test
