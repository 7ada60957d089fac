#pragma once
// The service account and the TLS of every connection are deployment
// settings. The account: KOVRA_SERVICE_USER / KOVRA_SERVICE_PASSWORD, else
// service.cnf in the data folder ("user=" and "password=" lines, as a client
// defaults file), which only its owner may read. There is no built-in
// password. TLS: "ssl-ca=", "ssl-cert=", "ssl-key=" lines of the same file
// (a relative path is taken in the data folder), each overridden by
// KOVRA_SSL_CA, KOVRA_SSL_CERT, KOVRA_SSL_KEY.
#include <string>

#include "config/tls_options.h"

namespace kovra {

struct ServiceAccount {
  std::string user;
  std::string password;
  TlsOptions tls;  // for every connection, the user's own included
};

// Empty on success, else a message for the user (UTF-8) saying what is wrong;
// the password is never part of it. What could be read is in out even then.
std::string LoadServiceAccount(const std::string& dataFolder, ServiceAccount& out);

}  // namespace kovra
