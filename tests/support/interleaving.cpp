#include "interleaving.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "support/statement_steps.h"

namespace kovra::test {
namespace {
using namespace std::chrono_literals;
thread_local int me = 0;
}  // namespace

Interleaving::Outcome Interleaving::Run(const Write& a, const Write& b, MYSQL* own[2],
                                        const std::vector<int>& schedule) {
  Outcome out;
  StatementSteps steps([&](int, MYSQL*, std::string_view) { AtStatement(); });
  std::thread clients[2];
  for (int i = 0; i < 2; ++i) {
    clients[i] = std::thread([&, i] {
      me = i;
      int rc = (i == 0 ? a : b)(own[i]);
      std::lock_guard lock(mutex_);
      out.rc[i] = rc;
      state_[i] = State::kDone;
      changed_.notify_all();
    });
  }
  Drive(schedule);
  for (auto& t : clients) t.join();
  return out;
}

// In the client's thread: wait for the turn, then let the statement go.
void Interleaving::AtStatement() {
  std::unique_lock lock(mutex_);
  state_[me] = State::kWaiting;
  changed_.notify_all();
  changed_.wait(lock, [&] { return go_[me]; });
  go_[me] = false;
  state_[me] = State::kRunning;
}

void Interleaving::Drive(const std::vector<int>& schedule) {
  std::unique_lock lock(mutex_);
  auto settled = [&](int i) { return state_[i] != State::kRunning; };
  changed_.wait(lock, [&] { return settled(0) && settled(1); });
  size_t next = 0;
  while (state_[0] != State::kDone || state_[1] != State::kDone) {
    int wanted = next < schedule.size() ? schedule[next] : 0;
    int pick = -1;
    for (int i : {wanted, 1 - wanted})
      if (pick < 0 && state_[i] == State::kWaiting) pick = i;
    if (pick < 0) {  // the one left is blocked or running: wait for it
      changed_.wait_for(lock, 2ms);
      continue;
    }
    ++next;
    go_[pick] = true;
    state_[pick] = State::kRunning;
    changed_.notify_all();
    // Until its statement is back; one that takes longer waits for the
    // other's lock (InnoDB's own list of lock waits is refreshed too
    // seldom to ask), and the other goes on. Taken for one wrongly, a slow
    // statement only gives another order, which is checked all the same.
    changed_.wait_for(lock, 40ms, [&] { return state_[pick] != State::kRunning; });
  }
}

std::vector<std::vector<int>> Schedules(int n, int m, size_t limit) {
  std::vector<std::vector<int>> all;
  std::vector<int> s(static_cast<size_t>(n + m), 1);
  std::fill(s.begin(), s.begin() + n, 0);
  do all.push_back(s);
  while (std::next_permutation(s.begin(), s.end()));
  if (all.size() > limit) {
    std::mt19937 random(7);
    std::shuffle(all.begin(), all.end(), random);
    all.resize(limit);
  }
  return all;
}

}  // namespace kovra::test
