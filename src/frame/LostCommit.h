#pragma once
// A save whose COMMIT was sent and whose answer was lost: the rows it
// touched are read back on the connection opened again, and the user is
// told what the server holds, in one message.
#include <functional>

#include <mysql.h>

#include "db/write_check.h"

class QWidget;

namespace kovra {

// Landed::Yes when the write is on the server: the page then goes on as
// after any save. Otherwise the typing stays on screen, to be saved again.
Landed SettleLostCommit(QWidget* parent, const std::function<Landed(MYSQL*)>& check);

// A write's return settled: 0 stays 0; kCommitUnknown, or a duplicate key
// on a first save repeated under the ID an earlier one may have stored, is
// read back with check and told: 0 when the write is on the server, else
// kCommitUnknown with `unknown` saying whether the server could not be
// asked. Any other failure is returned as it is, for the page's message.
int SettleWrite(QWidget* parent, int rc, bool repeated, const std::function<Landed(MYSQL*)>& check,
                bool& unknown);

}  // namespace kovra
