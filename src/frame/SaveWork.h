#pragma once
// A save's statements run on a worker thread over the user's own
// connection, so that a slow or hung server never freezes the window: it
// repaints, and after about half a second the program's busy dialog says
// "Сохранение…". A save has no "Отмена" (it is never left half way by the
// user) and the window takes no input until it ends; a server that does
// not answer ends it after the connection's timeout, as a lost connection.
#include <functional>

#include <mysql.h>

#include "db/login_context.h"

class QWidget;

namespace kovra {

// Checks the connection (reopening it when gone, said once) and runs
// write on it, on the worker; write touches no widget. Returns write's
// value, or -1 when there is no connection; LastFailedStatementError()
// then tells its failure on this thread.
int RunSave(QWidget* parent, const std::function<int(MYSQL*)>& write, Restored restored = Restored::Say);

}  // namespace kovra
