/*
 * Observes statements through the executor's hook: a StatementSteps object installs it, numbers
 * each statement and passes it to an optional callback. The destructor sets the hook to null
 * instead of restoring an earlier one, so two such objects must not overlap.
 */
#include "statement_steps.h"

#include "db/statement.h"

namespace kovra::test {

StatementSteps::StatementSteps(Fn fn) : fn_(std::move(fn)) {
  SetStatementHook([this](MYSQL* c, std::string_view sql) {
    // Atomic, so statements from different threads get different steps.
    int step = count_++;
    if (fn_) fn_(step, c, sql);
  });
}

StatementSteps::~StatementSteps() { SetStatementHook(nullptr); }

std::vector<std::string> StatementsOf(const std::function<void()>& call) {
  std::vector<std::string> sent;
  StatementSteps steps([&](int, MYSQL*, std::string_view sql) { sent.emplace_back(sql); });
  call();
  return sent;
}

std::string StepName(std::string_view sql) {
  size_t end = 0;
  for (int words = 0; words < 3 && end < sql.size(); ++words) {
    size_t next = sql.find(' ', end + 1);
    if (next == std::string_view::npos) next = sql.size();
    std::string_view word = sql.substr(end, next - end);
    // A third word is kept only if it is a plain name: "DELETE FROM samples WHERE" gives "DELETE
    // FROM samples", but "INSERT INTO t(a)" gives "INSERT INTO".
    if (words == 2 && word.find_first_of("(;=") != std::string_view::npos) break;
    end = next;
  }
  std::string name(sql.substr(0, end));
  while (!name.empty() && (name.back() == ';' || name.back() == ' ')) name.pop_back();
  return name;
}

}  // namespace kovra::test
