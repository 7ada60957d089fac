/*
 * Runs a save on a worker thread while the calling thread polls it and keeps the window painted,
 * then brings the result and error number back.
 */
#include "frame/SaveWork.h"

#include <chrono>
#include <future>

#include "config/message_sink.h"
#include "db/login_context.h"
#include "db/statement.h"
#include "frame/Seams.h"

namespace kovra {

int RunSave(QWidget* parent, const std::function<int(MYSQL*)>& write, Restored restored) {
  bool reopened = false;
  unsigned failure = 0;
  std::future<int> done = std::async(std::launch::async, [&] {
    MYSQL* c = UserConnection(Restored::Quiet, &reopened);
    const int rc = c ? write(c) : -1;
    // Read on the worker, because the error is kept per thread; CarryFailure hands it to the
    // caller's.
    failure = LastFailedStatementError();
    return rc;
  });
  {
    Progress progress(parent, QStringLiteral("Сохранение…"), 0, Progress::Cancel::None);
    using namespace std::chrono_literals;
    for (int64_t step = 0; done.wait_for(20ms) != std::future_status::ready; ++step) progress.Step(step);
  }
  // The worker has finished here, so reopened and failure can be read.
  const int rc = done.get();
  CarryFailure(failure);
  if (reopened && restored == Restored::Say) ShowMessage(kConnectionRestoredText);
  return rc;
}

}  // namespace kovra
