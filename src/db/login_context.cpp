#include "db/login_context.h"

#include "db/dblog.h"
#include "config/message_sink.h"
#include "db/statement.h"

namespace kovra {

LoginContext& Login() {
  static LoginContext context;
  return context;
}

MYSQL* UserConnection(Restored restored, bool* reopened) {
  BeginAction();
  if (reopened) *reopened = false;
  LoginContext& login = Login();
  MYSQL* c = login.connection.get();
  if (!c) return c;
  // A connection that sat idle may have been dropped by a restarted server
  // or the network without a word: one round trip tells, before the action
  // has sent anything that would need repeating.
  bool gone = MarkedLost(c) || IsConnectionGone(mysql_errno(c));
  if (!gone && mysql_ping(c) != 0) {
    LogLine(mysql_error(c));
    gone = true;
  }
  if (!gone) return c;
  LogLine("The connection to the database was lost; opening it again");
  DbConnection again;
  if (Connect(again, login.userParams) != 0) return c;  // still gone: the statement fails and says so
  login.connection = std::move(again);
  BeginAction();
  if (reopened) *reopened = true;
  if (restored == Restored::Say) ShowMessage(kConnectionRestoredText);
  return login.connection.get();
}

std::string ReadSchema(std::string_view database) { return std::string(database) + "_read"; }
std::string LoginSchema(std::string_view database) { return std::string(database) + "_login"; }

const ConnectionParams& ReadParams() {
  const LoginContext& login = Login();
  return login.readParams.user.empty() ? login.serviceParams : login.readParams;
}

bool OpenServiceConnection(DbConnection& service) {
  BeginAction();
  return Connect(service, ReadParams()) == 0;
}

}  // namespace kovra
