#pragma once
// The steps of a write as the statement executor sends them: a test sees
// each statement just before it goes out and may stop the server, kill the
// connection or hold the thread there.
#include <mysql.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::test {

// Installed while it lives: fn(step, connection, statement) runs before each
// statement, the step counted from 0 across all threads.
class StatementSteps {
 public:
  using Fn = std::function<void(int step, MYSQL* connection, std::string_view sql)>;
  explicit StatementSteps(Fn fn = {});
  ~StatementSteps();
  StatementSteps(const StatementSteps&) = delete;
  StatementSteps& operator=(const StatementSteps&) = delete;
  int count() const { return count_; }

 private:
  Fn fn_;
  std::atomic<int> count_{0};
};

// The statements a call sends, in order (the call runs once, nothing stopped).
std::vector<std::string> StatementsOf(const std::function<void()>& call);

// The first word or two of a statement, for readable failures ("DELETE FROM samples").
std::string StepName(std::string_view sql);

}  // namespace kovra::test
