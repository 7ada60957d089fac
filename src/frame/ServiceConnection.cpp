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

QString FailureText(const char* failure) {
  const unsigned error = LastFailedStatementError();
  if (IsRefusal(error)) return QStringLiteral("Сервер отказал: у пользователя нет прав на это действие.");
  if (IsConnectionGone(error) || IsNoServer(error))
    return QString::fromUtf8(failure) + QStringLiteral("\nНет связи с сервером базы данных.");
  return QString::fromUtf8(failure);
}

}  // namespace kovra
