#pragma once
// Two clients' writes run at once, their statements sent in a given order:
// each runs on a thread of its own and waits at each statement for its turn
// (tests/support/statement_steps.h sees them). A statement that takes
// longer than a moment waits for the other's lock, and the other goes on.
#include <mysql.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "db/connection.h"
#include "support/test_env.h"
#include "support/write_operations.h"

namespace kovra::test {

// One client's write; `own` is a logged-in connection of its own.
using Write = std::function<int(MYSQL* own)>;

class Interleaving {
 public:
  struct Outcome {
    int rc[2] = {0, 0};
  };
  // schedule: 0 for a's next statement, 1 for b's.
  Outcome Run(const Write& a, const Write& b, MYSQL* own[2], const std::vector<int>& schedule);

 private:
  enum class State { kRunning, kWaiting, kDone };
  void AtStatement();
  void Drive(const std::vector<int>& schedule);

  std::mutex mutex_;
  std::condition_variable changed_;
  State state_[2] = {State::kRunning, State::kRunning};
  bool go_[2] = {false, false};
};

// Every way of placing a's n statements among n + m, or `limit` of them
// chosen with a fixed seed.
std::vector<std::vector<int>> Schedules(int n, int m, size_t limit);

// Where two clients' writes meet: the rows every run starts from, the
// tables as they are now (read alike wherever they are kept), and each
// client's logged-in connection (0: a's, 1: b's).
struct TwoClients {
  std::function<void()> seed;
  std::function<TableSnapshot()> tables;
  std::function<DbConnection(int client)> connect;
  Capture* capture;  // the database log, one run's at a time
};

// Runs a and b alone and one after the other from the seeds, then with
// their statements in every order (or `limit` of them, KOVRA_EVERY_INTERLEAVING
// for all). Each run must end as the successful writes make the tables one
// after the other, in an order in which each succeeds; a write that failed
// left nothing and its failure is in the log. `check` adds a test's own
// expectations to each run. Stops at the first failure; prints and returns
// the number of runs.
int ExpectEveryInterleavingAsOneAfterTheOther(
    const std::string& name, const Write& a, const Write& b, const TwoClients& where, size_t limit,
    const std::function<void(const Interleaving::Outcome&, const std::string& where)>& check = {});

}  // namespace kovra::test
