#pragma once
// The replicated cluster of the test run (scripts/mariadb-cluster: three
// Galera nodes and HAProxy on loopback, TLS with the cluster folder's CA),
// started by the CTest fixture ClusterStart with the schema, the service
// account and the administrator bootstrapped on node 1.
#include <gtest/gtest.h>
#include <mysql.h>

#include <memory>
#include <string>
#include <vector>

#include "db/connection.h"
#include "support/test_env.h"

namespace kovra::test {

constexpr int kNodes = 3;

struct ClusterInfo {
  std::string dir;
  int nodePort[kNodes + 1] = {};  // 1…3
  int proxyPort = 0;
  std::string rootPassword, serviceUser, servicePassword, adminPassword;
  std::string ca() const { return dir + "/tls/ca.pem"; }
  std::string nodeSocket(int n) const { return dir + "/node" + std::to_string(n) + "/mysqld.sock"; }
};

// Read once; fails the whole run, with the reason, when the cluster is not
// there: a cluster test is never skipped.
const ClusterInfo& Cluster();

// Through the proxy, or to one node, with TLS verified against the CA.
ConnectionParams ViaProxy(const std::string& user, const std::string& password);
ConnectionParams ToNode(int node, const std::string& user, const std::string& password);
ConnectionParams ServiceViaProxy();
ConnectionParams AdminViaProxy();

// Root over node n's socket, database Kovra; its reads wait until the node
// has applied everything the cluster committed before them.
DbConnection NodeRoot(int node);
// Rows of a query on node n as root, fields joined by '\t', NULL as "NULL"
// (bytes as stored).
std::vector<std::string> NodeQuery(int node, const std::string& sql);
void NodeExec(int node, const std::string& sql);

// The node a connection reached.
std::string NodeName(MYSQL* connection);

// scripts/mariadb-cluster kill / rejoin of node n; false (with its output as
// a test failure) when it fails.
bool KillNode(int node);
bool RejoinNode(int node);

// Fresh table caches on every node; empty data tables and a users table
// holding only Administrator on every node (written on node 1).
void ResetClusterTables();

// Known tables on every node, captured log and messages, and Administrator
// logged in through the proxy as the login window does (user and service
// parameters the proxy's address, TLS verified against the cluster's CA).
class ClusterTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<Capture> capture;
};

}  // namespace kovra::test
