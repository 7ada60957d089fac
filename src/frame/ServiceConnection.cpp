/*
 * Opens short-lived connections and turns failures into user messages; the caller owns the
 * connection object.
 */
#include "frame/ServiceConnection.h"

#include "db/login_context.h"
#include "db/statement.h"
#include "frame/Seams.h"

namespace kovra {

bool OpenService(QWidget* parent, DbConnection& service, const char* failure) {
  if (OpenServiceConnection(service)) return true;
  MessageBox(parent, QString::fromUtf8(failure));
  return false;
}

bool OpenServiceAccount(QWidget* parent, DbConnection& service, const char* failure) {
  // Connects with the login's serviceParams instead of going through OpenServiceConnection.
  if (Connect(service, Login().serviceParams) == 0) return true;
  MessageBox(parent, QString::fromUtf8(failure));
  return false;
}

QString FailureText(const char* failure) {
  // Uses the last recorded error, so call it before another statement can replace that.
  if (IsRefusal(LastFailedStatementError()))
    return QStringLiteral("Сервер отказал: у пользователя нет прав на это действие.");
  return QString::fromUtf8(failure);
}

}  // namespace kovra
