#include "interleaving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

int ExpectEveryInterleavingAsOneAfterTheOther(
    const std::string& name, const Write& a, const Write& b, const TwoClients& clients, size_t limit,
    const std::function<void(const Interleaving::Outcome&, const std::string& where)>& check) {
  // What one after the other gives, and the statements each sends alone.
  auto serial = [&](const std::vector<const Write*>& writes, TableSnapshot& result) {
    clients.seed();
    DbConnection own = clients.connect(0);
    bool ok = true;
    for (const Write* w : writes) ok = (*w)(own.get()) == 0 && ok;
    result = clients.tables();
    return ok;
  };
  TableSnapshot before, onlyA, onlyB, aThenB, bThenA;
  serial({}, before);
  if (!serial({&a}, onlyA) || !serial({&b}, onlyB)) {
    ADD_FAILURE() << name << ": a write fails alone";
    return 0;
  }
  const bool bAfterA = serial({&a, &b}, aThenB);
  const bool aAfterB = serial({&b, &a}, bThenA);
  int count[2];
  for (int i : {0, 1}) {
    clients.seed();
    DbConnection own = clients.connect(i);
    StatementSteps steps;
    (i == 0 ? a : b)(own.get());
    count[i] = steps.count();
  }

  int tried = 0, failures = 0;
  const bool every = std::getenv("KOVRA_EVERY_INTERLEAVING") != nullptr;
  for (const auto& schedule : Schedules(count[0], count[1], every ? SIZE_MAX : limit)) {
    clients.seed();
    DbConnection ownA = clients.connect(0), ownB = clients.connect(1);
    MYSQL* own[2] = {ownA.get(), ownB.get()};
    clients.capture->ClearLog();
    Interleaving run;
    const auto out = run.Run(a, b, own, schedule);
    const TableSnapshot now = clients.tables();
    std::string order;
    for (int c : schedule) order += c ? 'b' : 'a';
    const std::string where = name + ", statements in the order " + order + ", results " +
                              std::to_string(out.rc[0]) + " " + std::to_string(out.rc[1]);
    const bool okA = out.rc[0] == 0, okB = out.rc[1] == 0;
    if (okA && okB) {
      // Both succeeded: the tables are those of one order in which both can
      // succeed (the one that finished first usually committed first, but a
      // write let go by the other's commit may return before it).
      const bool asAThenB = bAfterA && now == aThenB, asBThenA = aAfterB && now == bThenA;
      EXPECT_TRUE(asAThenB || asBThenA)
          << where << ": no order of the two gives this, with both succeeding (a false success)\nagainst a, b:\n"
          << Difference(aThenB, now) << "against b, a:\n" << Difference(bThenA, now);
    } else {
      const TableSnapshot& expected = okA ? onlyA : okB ? onlyB : before;
      EXPECT_EQ(now, expected) << where << "\n" << Difference(expected, now);
      ++failures;
      EXPECT_FALSE(clients.capture->LogLines().empty()) << where << ": a failure the log does not show";
    }
    if (check) check(out, where);
    ++tried;
    if (::testing::Test::HasFailure()) return tried;
  }
  std::printf("%s: %d interleavings, %d with a loser told\n", name.c_str(), tried, failures);
  return tried;
}

}  // namespace kovra::test
