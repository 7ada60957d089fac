#pragma once
// The process-wide state of the logged-in user: the one user connection, the
// parameters of user and service connections, and the user's record.
#include <string>
#include <string_view>

#include "db/connection.h"
#include "db/users.h"

namespace kovra {

struct LoginContext {
  DbConnection connection;  // open from a successful login until the main window closes
  ConnectionParams userParams;
  ConnectionParams serviceParams;
  // After login: the user's own account on the read views (ReadSchema), for
  // the reads that see every row. Empty before.
  ConnectionParams readParams;
  std::string loginName;    // cp1251
  UserRecord currentUser;   // privileges normalised
};

LoginContext& Login();

// The user's own connection, for the next action; null when no session is
// open. Asking for it begins an action (LastFailedStatementError starts
// afresh). When the last statement on it failed because the connection was
// gone, or it no longer answers a ping, it is opened again
// first, with the session's own parameters (kept in memory only), and the
// user is told once that it was restored. Nothing is sent again: what
// failed was already reported as failed, and the caller's statement is the
// next one.
enum class Restored { Say, Quiet };
// reopened, when given, says whether the connection was opened again.
MYSQL* UserConnection(Restored restored = Restored::Say, bool* reopened = nullptr);

// What the user is told after the connection was opened again (UTF-8):
// nothing failed in the action that is about to run.
inline constexpr const char* kConnectionRestoredText =
    "Соединение с сервером базы данных было потеряно и восстановлено.";

// The schema of definer views a database's users read every row through
// (sql/accounts.sql): the tables' names and columns, names by right.
std::string ReadSchema(std::string_view database);

// The parameters of the reads that see every row: the user's own on the
// read views once logged in, the service account's before (the login
// window's list and the login itself).
const ConnectionParams& ReadParams();
// The schema of the login window's list (the logins and names of users).
std::string LoginSchema(std::string_view database);

// Opens a short-lived connection for one such read (ReadParams); false
// after the log line of the failure.
bool OpenServiceConnection(DbConnection& service);

}  // namespace kovra
