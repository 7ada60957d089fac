// The program against a replicated cluster: what one node is given, through
// the proxy or by the bootstrap, every node holds byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "cluster_env.h"
#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "db/users.h"
#include "pages/shared/document_store.h"
#include "pages/shared/value_import.h"

namespace kovra {
namespace {

using test::Cluster;
using test::kNodes;
using test::NodeQuery;

// The same query on every node: the first node's rows, checked against the others'.
std::vector<std::string> OnEveryNode(const std::string& sql) {
  const std::vector<std::string> first = NodeQuery(1, sql);
  for (int n = 2; n <= kNodes; ++n) EXPECT_EQ(NodeQuery(n, sql), first) << "node " << n << ": " << sql;
  return first;
}

std::vector<std::string> GrantsOn(int node, const std::string& account) {
  std::vector<std::string> grants = NodeQuery(node, "SHOW GRANTS FOR " + account);
  std::sort(grants.begin(), grants.end());
  return grants;
}

// scripts/bootstrap run against one node: the database, its tables, the
// accounts and every grant are on the other two, and its check that every
// table is InnoDB with a primary key runs (and refuses) on any node.
TEST(ClusterBootstrap, OnOneNodeTheSchemaAccountsAndGrantsAreOnEveryNode) {
  const std::string db = "KovraBootCheck";
  test::NodeExec(1, "DROP DATABASE IF EXISTS " + db);
  const std::string dir = Cluster().dir;
  auto bootstrap = [&](int node, std::string& out) {
    return test::RunScript("bootstrap", {"--client-cnf", dir + "/node" + std::to_string(node) + "/root.cnf",
                                         "--database", db, "--service-cnf", dir + "/service.cnf",
                                         "--admin-password-file", dir + "/admin-password"},
                           &out);
  };
  std::string out;
  ASSERT_EQ(bootstrap(1, out), 0) << out;

  const auto tables = OnEveryNode(
      "SELECT t.TABLE_NAME, t.ENGINE, t.TABLE_COLLATION, c.CONSTRAINT_TYPE FROM information_schema.TABLES t "
      "LEFT JOIN information_schema.TABLE_CONSTRAINTS c ON c.TABLE_SCHEMA = t.TABLE_SCHEMA "
      "AND c.TABLE_NAME = t.TABLE_NAME AND c.CONSTRAINT_TYPE = 'PRIMARY KEY' WHERE t.TABLE_SCHEMA = '" + db +
      "' ORDER BY 1");
  EXPECT_EQ(tables, (std::vector<std::string>{"analysis\tInnoDB\tcp1251_general_ci\tPRIMARY KEY",
                                              "audit_history\tNULL\tNULL\tNULL",  // the trail's view
                                              "audit_trail\tInnoDB\tcp1251_general_ci\tPRIMARY KEY",
                                              "patients\tInnoDB\tcp1251_general_ci\tPRIMARY KEY",
                                              "program_accounts\tInnoDB\tcp1251_general_ci\tPRIMARY KEY",
                                              "samples\tInnoDB\tcp1251_general_ci\tPRIMARY KEY",
                                              "users\tInnoDB\tcp1251_general_ci\tPRIMARY KEY"}));
  EXPECT_EQ(OnEveryNode("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '" + db + "'"),
            std::vector<std::string>{"15"});  // the trail's and the users' rights checks
  OnEveryNode("SELECT TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_TYPE, COLUMN_DEFAULT FROM "
              "information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + db + "' ORDER BY 1, 3");
  EXPECT_EQ(OnEveryNode("SELECT HEX(ID), HEX(LNAME), ROLE FROM " + db + ".users"),
            std::vector<std::string>{"41646D696E6973747261746F72\tC0E4ECE8EDE8F1F2F0E0F2EEF0\t1024"});
  for (const std::string account : {"'kovra_service'@'%'", "'kovra_service'@'localhost'",
                                    "'Administrator'@'%'", "'Administrator'@'localhost'"}) {
    const auto grants = GrantsOn(1, account);
    EXPECT_TRUE(std::any_of(grants.begin(), grants.end(),
                            [&](const std::string& g) {
                              // the service account's one view is in the login list's schema
                              return g.find("`" + db + "`") != std::string::npos ||
                                     g.find("`" + LoginSchema(db) + "`") != std::string::npos;
                            }))
        << account;
    for (int n = 2; n <= kNodes; ++n) EXPECT_EQ(GrantsOn(n, account), grants) << account << " on node " << n;
  }
  // The accounts work on every node with the passwords the bootstrap wrote.
  for (int n = 1; n <= kNodes; ++n) {
    DbConnection c;
    ConnectionParams p = test::ToNode(n, Cluster().serviceUser, Cluster().servicePassword);
    p.database = LoginSchema(db);  // the login list's one view
    EXPECT_EQ(Connect(c, p), 0) << "the service account on node " << n;
  }

  // Run again on another node it passes; a table the cluster would not
  // replicate, made on one node, is refused on another.
  EXPECT_EQ(bootstrap(2, out), 0) << out;
  test::NodeExec(1, "CREATE TABLE " + db + ".notes (x INT) ENGINE=MyISAM");
  EXPECT_NE(bootstrap(3, out), 0);
  EXPECT_NE(out.find("must be InnoDB with a primary key; these are not: notes (MyISAM, no primary key)"),
            std::string::npos)
      << out;
  test::NodeExec(1, "DROP DATABASE " + db);
}

class ThroughTheProxy : public test::ClusterTest {};

// Administrator logged in through the proxy adds a patient with a document,
// a sample, an analysis whose values are imported from clipboard text, and a
// user. Every node holds each row byte for byte, the program's own reads of
// each node give back the records it wrote, and the IDs it read back (which
// a cluster spaces out) are the rows' own.
TEST_F(ThroughTheProxy, EveryWriteIsOnEveryNodeByteForByte) {
  test::ScratchDir data;
  PatientRecord p;
  p.LNAME = Cp("Иванова-Петрова");
  p.FNAME = Cp("Анна");
  p.MNAME = "O'Neil \"\\\" %_";
  p.BDATE = {1961, 2, 28};
  p.SEX = 2;
  p.DIAG = 3;
  p.DIAG_DESCR = Cp("диагноз\r\nвторая строка ") + "\xFF";
  p.DIAG_DATE = {2011, 3, 4};
  p.COMMENT = "\x01" "card 17";
  ASSERT_EQ(InsertPatient(p), 0);
  ASSERT_NE(p.ID, 0u);
  // The document goes where the patient's ID, as read back, says.
  const std::string source = data.file("scan.txt");
  test::WriteFileBytes(source, "scan of the consent form");
  DocumentStore docs;
  docs.folder = PatientDocumentsFolder(data.path(), p.ID);
  ASSERT_TRUE(EnsurePatientDocumentsRoot(data.path()));
  std::filesystem::create_directories(docs.folder);
  ASSERT_TRUE(AddDocument(docs, source).ok());

  PatientRecord second;
  second.LNAME = Cp("Второва");
  ASSERT_EQ(InsertPatient(second), 0);

  SampleRecord s;
  ResetSampleRecord(s);
  s.PATID = p.ID;
  s.TYPE = 2;
  s.SDATE = {2012, 3, 5};
  s.RDATE = {2012, 3, 6};
  s.RNAQ = 12.345678901234;
  s.RIN = 7.25;
  s.LOCDESCR = Cp("\\Все\\Морозильник 1\\Полка 'A'\\");
  s.DESCR = Cp("образец \"1\"");
  ASSERT_EQ(InsertSample(s, UserConnection(), 0), 0);

  AnalysisRecord a;
  InitAnalysisRecord(a);
  a.SID = s.ID;
  a.TYPE = 1;
  a.ADATE = {2012, 4, 1};
  a.DESCR = Cp("импорт из буфера");
  std::array<double, kResultCount> values{};
  ASSERT_EQ(ParseClipboardValues("1.5\t2.25\n-3e-7\t1e300\n0.1", values), 5);
  std::copy(values.begin(), values.end(), a.RES.begin());
  ASSERT_EQ(InsertAnalysis(UserConnection(), a), 0);

  UserRecord u{test::UniqueName("laborant"), Cp("Смирнова"), Cp("Ольга"), "", Cp("лаборант"), PRIV_ADD_SAMPLES};
  ASSERT_EQ(InsertUser(u, "pw-" + u.ID, 1), 0);

  // Byte for byte on every node, as stored.
  EXPECT_EQ(OnEveryNode("SELECT * FROM patients ORDER BY ID").size(), 2u);
  EXPECT_EQ(OnEveryNode("SELECT * FROM samples ORDER BY ID").size(), 1u);
  EXPECT_EQ(OnEveryNode("SELECT * FROM analysis ORDER BY ID").size(), 1u);
  EXPECT_EQ(OnEveryNode("SELECT * FROM users WHERE ID = '" + u.ID + "'").size(), 1u);
  // The trail's rows, written by the triggers on the node that took each
  // write, replicate with it.
  EXPECT_GE(OnEveryNode("SELECT * FROM audit_trail WHERE TABLE_NAME <> 'users' OR ROW_ID = '" + u.ID + "' ORDER BY ID").size(),
            5u);
  for (const std::string host : {"'%'", "'localhost'"}) {
    const auto grants = GrantsOn(1, "'" + u.ID + "'@" + host);
    EXPECT_GE(grants.size(), 2u);
    for (int n = 2; n <= kNodes; ++n) EXPECT_EQ(GrantsOn(n, "'" + u.ID + "'@" + host), grants) << n;
  }

  // The program's own reads, of each node directly, give back what it wrote.
  for (int n = 1; n <= kNodes; ++n) {
    DbConnection c;
    ASSERT_EQ(Connect(c, test::ToNode(n, "Administrator", Cluster().adminPassword)), 0) << n;
    ASSERT_EQ(mysql_query(c.get(), "SET SESSION wsrep_sync_wait = 15"), 0);
    std::map<uint64_t, PatientRecord> patients;
    ASSERT_EQ(SelectPatientsByIds(c.get(), {p.ID, second.ID}, patients), 0);
    EXPECT_EQ(patients[p.ID], p) << "node " << n;
    EXPECT_EQ(patients[second.ID], second) << "node " << n;
    std::vector<SampleRecord> samples;
    int count = 0;
    ASSERT_EQ(SelectSamples(SampleFilter{}, c.get(), samples, count), 0);
    ASSERT_EQ(count, 1);
    SampleRecord expected = s;
    expected.analyses = {a};
    EXPECT_EQ(samples[0], expected) << "node " << n;
    std::vector<UserRecord> users;
    UserFilter f;
    InitUserFilter(f);
    ASSERT_EQ(SelectUsers(c.get(), f, users), 0);
    EXPECT_EQ(std::count_if(users.begin(), users.end(), [&](const UserRecord& r) { return r.ID == u.ID; }), 1);
    // The new user logs in on every node.
    DbConnection own;
    EXPECT_EQ(Connect(own, test::ToNode(n, u.ID, "pw-" + u.ID)), 0) << "node " << n;
  }

  // The IDs are the rows' own, and a cluster's are not consecutive.
  EXPECT_NE(second.ID, p.ID + 1);
  std::printf("patient IDs handed out through the proxy: %llu, %llu\n", static_cast<unsigned long long>(p.ID),
              static_cast<unsigned long long>(second.ID));
  EXPECT_EQ(NodeQuery(3, "SELECT ID FROM patients ORDER BY ID"),
            (std::vector<std::string>{std::to_string(p.ID), std::to_string(second.ID)}));
  DocumentStore again;
  LoadDocuments(again, PatientDocumentsFolder(data.path(), p.ID));
  EXPECT_EQ(again.count(), 1);
  EXPECT_TRUE(capture->messages.empty());
}

// Every connection the program opens to the cluster, through the proxy and
// to each node, is encrypted and verified against the cluster's CA; a CA
// that did not sign the nodes' certificates fails the connection, never
// falling back to the clear.
TEST_F(ThroughTheProxy, ConnectionsAreVerifiedAgainstTheCa) {
  EXPECT_FALSE(test::SessionCipher(Login().connection.get()).empty());
  DbConnection service;
  ASSERT_TRUE(OpenServiceConnection(service));
  EXPECT_FALSE(test::SessionCipher(service.get()).empty());
  for (int n = 1; n <= kNodes; ++n) {
    DbConnection c;
    ConnectionParams p = test::ToNode(n, Cluster().serviceUser, Cluster().servicePassword);
    p.database = LoginSchema(p.database);
    ASSERT_EQ(Connect(c, p), 0) << n;
    EXPECT_FALSE(test::SessionCipher(c.get()).empty()) << n;
  }

  test::ScratchDir other;
  std::string out;
  ASSERT_EQ(test::RunScript("mariadb-private", {"tls", other.path()}, &out), 0) << out;
  capture->ClearLog();
  for (int port : {Cluster().proxyPort, Cluster().nodePort[2]}) {
    ConnectionParams p = test::ServiceViaProxy();
    p.port = port;
    p.tls.ca = other.file("tls/ca.pem");
    DbConnection c;
    EXPECT_NE(Connect(c, p), 0) << port;
  }
  const auto log = capture->LogLines();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "Failed to connect to the database");
  EXPECT_NE(log[1].find("TLS/SSL error"), std::string::npos) << log[1];
}

}  // namespace
}  // namespace kovra
