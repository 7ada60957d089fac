#pragma once
// A MariaDB of a test's own, in a subfolder of the run's server folder (so
// ./test stops it when the test dies), that the test may kill and start
// again. Durable as a real server: a commit the program was told of survives
// kill -9. Never the shared server of the run.
#include <mysql.h>

#include <string>

#include "db/connection.h"

namespace kovra::test {

class OwnServer {
 public:
  OwnServer();  // made, started and bootstrapped; fails the test when it cannot be
  ~OwnServer();
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;

  bool ok() const { return ok_; }
  // kill -9 of the server process; returns once it is gone.
  void KillHard();
  // Starts it again on the same port and waits until it answers (crash
  // recovery included).
  bool Restart();
  // SIGSTOP and SIGCONT of the server process: a server that hangs, then
  // goes on where it stopped.
  void Pause();
  void Resume();
  // KILL CONNECTION of the session, as another client would.
  void KillConnection(unsigned long threadId);
  // Root over the socket, reopened after a restart; database Kovra.
  MYSQL* root();
  ConnectionParams Service() const;
  ConnectionParams Admin() const;
  const std::string& dir() const { return dir_; }

 private:
  bool Start();
  std::string dir_;
  int port_ = 0;
  std::string rootPassword_, serviceUser_, servicePassword_, adminPassword_;
  MYSQL* root_ = nullptr;
  bool ok_ = false;
};

}  // namespace kovra::test
