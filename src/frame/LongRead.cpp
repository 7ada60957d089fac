#include "frame/LongRead.h"

#include <chrono>
#include <future>

#include "db/dblog.h"
#include "db/login_context.h"
#include "frame/Seams.h"
#include "frame/ServiceConnection.h"

namespace kovra {

ReadOutcome ReadOnService(QWidget* parent, const QString& doing, const char* failure,
                          const std::function<int(MYSQL*)>& read) {
  DbConnection service;
  if (!OpenService(parent, service, failure)) return ReadOutcome::kFailed;
  MYSQL* c = service.get();
  std::future<int> result = std::async(std::launch::async, [&read, c] { return read(c); });
  Progress progress(parent, doing, 0);
  using namespace std::chrono_literals;
  for (int64_t step = 0; result.wait_for(50ms) != std::future_status::ready; ++step) {
    if (progress.Step(step)) continue;
    // Ended on the server, its statement stops there; a server that cannot
    // be reached for it, or is slow to, is cut off on this side. The read
    // is the user's own connection: the user's account ends it, and can end
    // no other's.
    const bool ended = EndConnection(ReadParams(), mysql_thread_id(c)) == 0;
    if (!ended || result.wait_for(2s) != std::future_status::ready) mariadb_cancel(c);
    result.wait();
    LogLine("A read was cancelled by the user; its connection was ended");
    return ReadOutcome::kCancelled;
  }
  if (result.get() == 0) return ReadOutcome::kDone;
  MessageBox(parent, QString::fromUtf8(failure));
  return ReadOutcome::kFailed;
}

}  // namespace kovra
