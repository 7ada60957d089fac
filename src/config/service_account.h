#pragma once
// The service account is a deployment setting: KOVRA_SERVICE_USER /
// KOVRA_SERVICE_PASSWORD, else service.cnf in the data folder ("user=" and
// "password=" lines, as a client defaults file), which only its owner may
// read. There is no built-in password.
#include <string>

namespace kovra {

struct ServiceAccount {
  std::string user;
  std::string password;
};

// Empty on success, else a message for the user (UTF-8) saying what is wrong;
// the password is never part of it.
std::string LoadServiceAccount(const std::string& dataFolder, ServiceAccount& out);

}  // namespace kovra
