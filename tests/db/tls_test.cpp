#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <thread>

#include "db/connection.h"
#include "support/test_env.h"

namespace kovra {
namespace {

using test::Capture;

// The connections a lab's deployment asks to encrypt. The shared test server
// speaks TLS with a certificate of its own CA; refusals that need another
// server use one of the test's own, never the shared one.

TEST(Tls, VerifiedConnectionIsEncrypted) {
  Capture cap;
  for (ConnectionParams p : {test::ReadEverythingParams(), test::AdminParams()}) {
    p.tls = test::ServerTls();
    DbConnection c;
    ASSERT_EQ(Connect(c, p), 0) << p.user;
    EXPECT_NE(test::SessionCipher(c.get()), "") << p.user;
  }
  EXPECT_TRUE(cap.LogLines().empty());
}

// Without a CA to check the server against, nothing is sent to it: the
// message names the setting.
TEST(Tls, NoConnectionWithoutACa) {
  Capture cap;
  ConnectionParams p = test::ReadEverythingParams();
  p.tls = {};
  DbConnection c;
  EXPECT_EQ(Connect(c, p), -1);
  EXPECT_TRUE(c.FailedOnTls());
  EXPECT_EQ(cap.LogLines(), (std::vector<std::string>{
                                "Failed to connect to the database",
                                "No CA file to verify the server with: set ssl-ca in service.cnf or KOVRA_SSL_CA"}));
}

TEST(Tls, ClientCertificateReachesAnAccountThatRequiresOne) {
  Capture cap;
  std::string name = test::UniqueName("x509");
  test::RootExec("CREATE USER '" + name + "'@'%' IDENTIFIED BY 'pw' REQUIRE X509");
  ConnectionParams p = test::ParamsFor(name, "pw");
  p.database.clear();  // the account has no grant on the database
  p.tls = test::ServerTls();
  DbConnection c;
  EXPECT_EQ(Connect(c, p), -1);  // encrypted, but without a certificate of its own
  EXPECT_FALSE(c.FailedOnTls());
  p.tls.cert = test::ServerTlsFile("client-cert.pem");
  p.tls.key = test::ServerTlsFile("client-key.pem");
  ASSERT_EQ(Connect(c, p), 0);
  EXPECT_NE(test::SessionCipher(c.get()), "");
  c.Close();
  test::RootExec("DROP USER '" + name + "'@'%'");
}

// A server of the test's own, in a folder under the test run's: a CA of its
// own, a certificate for a name that is not 127.0.0.1, and a way to start it
// without TLS. ./test stops it if the test dies first.
class OwnServer {
 public:
  OwnServer() : dir_(test::Server().dir + "/" + test::UniqueName("own")) {
    Script({"tls", dir_, "DNS:elsewhere.example"});
    Script({"init", dir_});
    NewPort();
  }
  ~OwnServer() { Script({"stop", dir_}); }
  // A free port can be taken by another test's server before this one binds
  // it: then another port.
  void Start(bool tls) {
    std::string out;
    for (int attempt = 0; attempt < 5; ++attempt, NewPort()) {
      std::vector<std::string> args = {"start", dir_, std::to_string(port_)};
      if (!tls) args.push_back("--no-tls");
      if (test::RunScript("mariadb-private", args, &out) == 0) return;
    }
    ADD_FAILURE() << "start: " << out;
  }
  int port() const { return port_; }
  std::string CaFile() const { return dir_ + "/tls/ca.pem"; }

 private:
  void Script(const std::vector<std::string>& args) {
    std::string out;
    EXPECT_EQ(test::RunScript("mariadb-private", args, &out), 0) << args[0] << ": " << out;
  }
  void NewPort() {
    std::string out;
    EXPECT_EQ(test::RunScript("free-port", {}, &out), 0);
    port_ = std::atoi(out.c_str());
  }
  std::string dir_;
  int port_ = 0;
};

// A server that is not one: it asks for the password in the clear
// (mysql_clear_password), in its greeting and again in an
// authentication switch, and keeps every byte the client sends.
class CleartextAskingServer {
 public:
  CleartextAskingServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(listener_, 1);
    thread_ = std::thread([this] { Serve(); });
  }
  ~CleartextAskingServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  int port() const { return port_; }
  std::string Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  static std::string Packet(uint8_t seq, const std::string& payload) {
    std::string p = {static_cast<char>(payload.size() & 0xFF), static_cast<char>((payload.size() >> 8) & 0xFF),
                     static_cast<char>(payload.size() >> 16), static_cast<char>(seq)};
    return p + payload;
  }
  void Serve() {
    const int c = accept(listener_, nullptr, nullptr);
    if (c < 0) return;
    timeval tv{3, 0};
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const std::string scramble = "abcdefgh" "ijklmnopqrst";
    // Protocol 41, secure connection, plugin auth; no TLS offered.
    const uint32_t caps = 0x1 | 0x8 | 0x200 | 0x2000 | 0x8000 | 0x20000 | 0x80000 | 0x200000;
    std::string greeting = "\x0a" "5.5.5-10.11.6-MariaDB" + std::string(1, '\0');
    greeting += std::string("\x01\0\0\0", 4) + scramble.substr(0, 8) + std::string(1, '\0');
    greeting += std::string{static_cast<char>(caps & 0xFF), static_cast<char>((caps >> 8) & 0xFF), '\x21', '\x02',
                            '\0', static_cast<char>((caps >> 16) & 0xFF), static_cast<char>(caps >> 24), 21};
    greeting += std::string(10, '\0') + scramble.substr(8) + std::string(1, '\0') + "mysql_clear_password" +
                std::string(1, '\0');
    auto send = [&](const std::string& bytes) { return ::send(c, bytes.data(), bytes.size(), MSG_NOSIGNAL); };
    auto receive = [&] {
      char buf[4096];
      const ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(buf, static_cast<size_t>(n));
      }
      return n;
    };
    send(Packet(0, greeting));
    if (receive() > 0) {
      send(Packet(2, "\xfe" "mysql_clear_password" + std::string(1, '\0')));
      receive();
    }
    close(c);
  }
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string received_;
};

// Asked for the password in the clear, the client gives none: neither the
// user's nor the service account's, and the connection fails.
TEST(Tls, NoPasswordForAServerThatAsksForItInTheClear) {
  for (ConnectionParams p : {test::ReadEverythingParams(), test::AdminParams()}) {
    CleartextAskingServer fake;
    p.port = fake.port();
    p.password = "very-secret-" + p.user;
    Capture cap;
    DbConnection c;
    EXPECT_EQ(Connect(c, p), -1) << p.user;
    EXPECT_EQ(fake.Received().find(p.password), std::string::npos) << p.user << " sent its password";
  }
}

TEST(Tls, RefusedNeverInTheClear) {
  OwnServer own;
  struct Case {
    const char* name;
    std::function<int()> prepare;  // the port to connect to
    std::string ca;
    const char* error;  // part of the client library's text
  } cases[] = {
      {"a CA that did not sign the certificate", [] { return test::Server().port; }, own.CaFile(), "certificate"},
      {"a CA file that is missing", [] { return test::Server().port; }, "/nonexistent/ca.pem", "TLS/SSL"},
      {"a certificate for another name", [&] { own.Start(true); return own.port(); }, own.CaFile(),
       "Validation of SSL server certificate failed"},
      {"a server without TLS", [&] { own.Start(false); return own.port(); }, own.CaFile(),
       "SSL is required, but the server does not support it"},
  };
  Capture cap;
  for (const Case& c : cases) {
    const int port = c.prepare();
    cap.ClearLog();
    ConnectionParams p = test::ReadEverythingParams();
    p.port = port;
    p.tls.ca = c.ca;
    DbConnection handle;
    EXPECT_EQ(Connect(handle, p), -1) << c.name;
    EXPECT_FALSE(handle.IsOpen()) << c.name;
    EXPECT_TRUE(handle.FailedOnTls()) << c.name;
    auto lines = cap.LogLines();
    ASSERT_EQ(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines[0], "Failed to connect to the database");
    EXPECT_NE(lines[1].find(c.error), std::string::npos) << c.name << ": " << lines[1];
  }
  // A connection that failed on anything else is not taken for a TLS failure.
  ConnectionParams p = test::ReadEverythingParams();
  p.tls = test::ServerTls();
  p.password = "wrong";
  DbConnection handle;
  EXPECT_EQ(Connect(handle, p), -1);
  EXPECT_FALSE(handle.FailedOnTls());
}

}  // namespace
}  // namespace kovra
