#include "db/login_context.h"

#include "db/dblog.h"
#include "config/message_sink.h"
#include "db/statement.h"

namespace kovra {

LoginContext& Login() {
  static LoginContext context;
  return context;
}

MYSQL* UserConnection() {
  LoginContext& login = Login();
  MYSQL* c = login.connection.get();
  if (!c || !(MarkedLost(c) || IsConnectionGone(mysql_errno(c)))) return c;
  LogLine("The connection to the database was lost; opening it again");
  DbConnection again;
  if (Connect(again, login.userParams) != 0) return c;  // still gone: the statement fails and says so
  login.connection = std::move(again);
  ShowMessage(kConnectionRestoredText);
  return login.connection.get();
}

std::string ReadSchema(std::string_view database) { return std::string(database) + "_read"; }

const ConnectionParams& ReadParams() {
  const LoginContext& login = Login();
  return login.readParams.user.empty() ? login.serviceParams : login.readParams;
}

bool OpenServiceConnection(DbConnection& service) { return Connect(service, ReadParams()) == 0; }

}  // namespace kovra
