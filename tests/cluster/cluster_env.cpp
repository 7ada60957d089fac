/*
 * Reads the running cluster's ports and passwords from its folder once, then builds on them
 * connection parameters, root sessions on a chosen node and the state each test starts from. Root
 * sessions go over a node's own socket and so bypass the proxy, while the program's logins go
 * through it. NodeQuery and NodeExec open a root session for each call and report trouble as test
 * failures instead of returning it. ClusterTest empties the tables first, then fills the shared
 * Login() that the program's own code reads, and TearDown closes and clears it.
 */
#include "cluster_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "db/login_context.h"
#include "db/users.h"
#include "support/test_env.h"

namespace kovra::test {
namespace {

// Without a key, gives the first line of the file; with one, the rest of the first line that
// starts with "key=". For the key "password", the line "password=a=b" gives "a=b". A missing file
// or key gives an empty string, which Load relies on to notice a gap.
std::string Line(const std::string& path, const std::string& key = "") {
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line))
    if (key.empty()) return line;
    else if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

// Aborts the process, since a gtest failure would let the callers go on with an empty ClusterInfo.
[[noreturn]] void NoCluster(const std::string& why) {
  std::fprintf(stderr, "the test cluster is not there: %s (the fixture ClusterStart makes it)\n", why.c_str());
  std::abort();
}

ClusterInfo Load() {
  ClusterInfo c;
  c.dir = KOVRA_TEST_CLUSTER_DIR;
  try {
    // Nodes count from 1, so index 0 stays unused. A missing port file reads as "", on which stoi
    // throws, and the catch below turns that into the abort.
    for (int n = 1; n <= kNodes; ++n) c.nodePort[n] = std::stoi(Line(c.dir + "/node" + std::to_string(n) + "/port"));
    c.proxyPort = std::stoi(Line(c.dir + "/proxy/port"));
  } catch (const std::exception&) {
    NoCluster("no ports in " + c.dir);
  }
  c.rootPassword = Line(c.dir + "/root.cnf", "password");
  c.serviceUser = Line(c.dir + "/service.cnf", "user");
  c.servicePassword = Line(c.dir + "/service.cnf", "password");
  c.adminPassword = Line(c.dir + "/admin-password");
  if (c.rootPassword.empty() || c.servicePassword.empty() || c.adminPassword.empty())
    NoCluster("no passwords in " + c.dir);
  return c;
}

// The caller owns the handle returned; on null it is already closed and error holds the reason.
MYSQL* OpenRoot(int node, std::string& error) {
  MYSQL* h = mysql_init(nullptr);
  mysql_options(h, MYSQL_SET_CHARSET_NAME, "cp1251");
  // With the host "localhost" and a socket path the client uses the Unix socket, so the port 0 is
  // ignored.
  if (!mysql_real_connect(h, "localhost", "root", Cluster().rootPassword.c_str(), "Kovra", 0,
                          Cluster().nodeSocket(node).c_str(), 0) ||
      mysql_query(h, "SET SESSION wsrep_sync_wait = 15") != 0) {
    // Copied before mysql_close, which frees the handle the text belongs to.
    error = mysql_error(h);
    mysql_close(h);
    return nullptr;
  }
  return h;
}

}  // namespace

const ClusterInfo& Cluster() {
  // Loaded on the first call; later calls share the same object.
  static const ClusterInfo info = Load();
  return info;
}

static ConnectionParams ToNodePort(int port, const std::string& user, const std::string& password) {
  ConnectionParams p = LoopbackParams(port, user, password);
  p.tls.ca = Cluster().ca();
  return p;
}

ConnectionParams ViaProxy(const std::string& user, const std::string& password) {
  return ToNodePort(Cluster().proxyPort, user, password);
}
ConnectionParams ToNode(int node, const std::string& user, const std::string& password) {
  return ToNodePort(Cluster().nodePort[node], user, password);
}
ConnectionParams ServiceViaProxy() {
  ConnectionParams p = ViaProxy(Cluster().serviceUser, Cluster().servicePassword);
  p.database = LoginSchema(p.database);  // the login list's one view
  return p;
}
ConnectionParams AdminViaProxy() { return ViaProxy("Administrator", Cluster().adminPassword); }

// On failure the test is marked failed and the connection comes back empty, so callers check get()
// before using it.
DbConnection NodeRoot(int node) {
  DbConnection c;
  std::string error;
  if (MYSQL* h = OpenRoot(node, error)) c.Adopt(h);
  else ADD_FAILURE() << "root cannot reach node " << node << ": " << error;
  return c;
}

std::vector<std::string> NodeQuery(int node, const std::string& sql) {
  std::vector<std::string> rows;
  DbConnection c = NodeRoot(node);
  if (!c.get()) return rows;
  if (mysql_real_query(c.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
    ADD_FAILURE() << "node " << node << " refused " << sql << ": " << mysql_error(c.get());
    return rows;
  }
  MYSQL_RES* r = mysql_store_result(c.get());
  // A statement that yields no result set ends here with no rows.
  if (!r) return rows;
  const unsigned n = mysql_num_fields(r);
  while (MYSQL_ROW row = mysql_fetch_row(r)) {
    // The lengths keep values with zero bytes whole; a plain C string would stop at the first one.
    unsigned long* len = mysql_fetch_lengths(r);
    std::string line;
    for (unsigned i = 0; i < n; ++i) {
      if (i) line += '\t';
      line += row[i] ? std::string(row[i], len[i]) : "NULL";
    }
    rows.push_back(line);
  }
  mysql_free_result(r);
  return rows;
}

void NodeExec(int node, const std::string& sql) {
  DbConnection c = NodeRoot(node);
  if (c.get() && mysql_real_query(c.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0)
    ADD_FAILURE() << "node " << node << " refused " << sql << ": " << mysql_error(c.get());
}

// Asks over the given connection itself, so behind the proxy it names the node that was picked;
// "?" stands for no answer.
std::string NodeName(MYSQL* connection) {
  if (mysql_query(connection, "SELECT @@wsrep_node_name") != 0) return "?";
  std::string name = "?";
  if (MYSQL_RES* r = mysql_store_result(connection)) {
    if (MYSQL_ROW row = mysql_fetch_row(r); row && row[0]) name = row[0];
    mysql_free_result(r);
  }
  return name;
}

namespace {
bool ClusterScript(const std::string& what, int node) {
  std::string out;
  const int rc = RunScript("mariadb-cluster", {what, Cluster().dir, std::to_string(node)}, &out);
  if (rc != 0) ADD_FAILURE() << "mariadb-cluster " << what << " " << node << " failed:\n" << out;
  return rc == 0;
}
}  // namespace

bool KillNode(int node) { return ClusterScript("kill", node); }
bool RejoinNode(int node) { return ClusterScript("rejoin", node); }

void ResetClusterTables() {
  // A statement the cluster aborts while its node loads a table's triggers
  // can leave that table's cached copy with a trigger that "has an error in
  // its body" ('Query was empty'), refusing every later write on that node
  // until the copy leaves the cache. Every test starts from fresh copies.
  for (int n = 1; n <= kNodes; ++n) NodeExec(n, "FLUSH LOCAL TABLES");
  // Deleted on node 1 only, as replication carries it to the others; the LOCAL flush above is not
  // replicated and so runs on each node.
  for (const char* table : {"patients", "samples", "analysis"}) NodeExec(1, std::string("DELETE FROM ") + table);
  NodeExec(1, "DELETE FROM users WHERE ID <> 'Administrator'");
  NodeExec(1, "UPDATE users SET ROLE=1024 WHERE ID='Administrator'");
}

void ClusterTest::SetUp() {
  ResetClusterTables();
  capture = std::make_unique<Capture>();
  Login().connection.Close();
  Login().userParams = AdminViaProxy();
  Login().serviceParams = ServiceViaProxy();
  // The session's reads: the user's own account on the read views, as the
  // login window sets them.
  Login().readParams = AdminViaProxy();
  Login().readParams.database = ReadSchema(Login().readParams.database);
  // A fatal failure here skips the test body, but TearDown still runs.
  ASSERT_EQ(Connect(Login().connection, Login().userParams), 0) << "Administrator cannot log in through the proxy";
  ASSERT_EQ(LoadUserRecord(&Login().readParams, "Administrator", Login().currentUser), 0);
}

void ClusterTest::TearDown() {
  Login().connection.Close();
  Login().currentUser = {};
  Login().readParams = {};
  capture.reset();
}

}  // namespace kovra::test
