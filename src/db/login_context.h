#pragma once
// The process-wide state of the logged-in user: the one user connection, the
// parameters of user and service connections, and the user's record.
#include <string>

#include "db/connection.h"
#include "db/users.h"

namespace kovra {

struct LoginContext {
  DbConnection connection;  // open from a successful login until the main window closes
  ConnectionParams userParams;
  ConnectionParams serviceParams;
  std::string loginName;    // cp1251
  UserRecord currentUser;   // privileges normalised
};

LoginContext& Login();

}  // namespace kovra
