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
#include <vector>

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

}  // namespace kovra::test
