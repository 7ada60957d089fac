#pragma once
// Reads that must see every row run on a short-lived connection opened for
// one operation: after login the user's own on the read views
// (ReadParams). Opening it, or telling the user that it could not be
// opened, is written once here.
#include <QString>

#include "db/connection.h"

class QWidget;

namespace kovra {

// False after showing `failure` (UTF-8); the database log has the reason.
bool OpenService(QWidget* parent, DbConnection& service, const char* failure);

// What the user is told of a write that failed: `failure` (UTF-8), unless
// the server refused the action's statement for want of a right, which is
// said as a refusal; a connection gone or never had adds that cause.
QString FailureText(const char* failure);

}  // namespace kovra
