#pragma once
// Reads that may run long (a search over the whole collection) run on a
// worker thread, on a service connection of their own, while the program
// stays alive: once the read has taken a moment a progress dialog says what
// is being done, with "Отмена". Cancelling ends the read's connection on the
// server, so the statement stops there too, and throws its rows away.
#include <QString>

#include <functional>

#include <mysql.h>

class QWidget;

namespace kovra {

enum class ReadOutcome { kDone, kFailed, kCancelled };

// Opens the service connection and runs `read` on it; `doing` is the
// dialog's text. `read` returns 0 on success and must touch no widget (it
// runs on another thread). kFailed after telling the user `failure` (UTF-8):
// the connection could not be opened or the read failed. kCancelled: the
// user cancelled, nothing is said, and what `read` filled is to be dropped.
ReadOutcome ReadOnService(QWidget* parent, const QString& doing, const char* failure,
                          const std::function<int(MYSQL*)>& read);

}  // namespace kovra
