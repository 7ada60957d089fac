#pragma once
// TLS of a connection, set by the deployment (service.cnf or the
// environment: config/service_account.h). Always required and verified: the
// server's certificate against the CA file, the server's name or address
// against the certificate. Without a CA file no connection is made.
#include <string>

namespace kovra {

struct TlsOptions {
  std::string ca;    // CA file
  std::string cert;  // client certificate, optional (with its key)
  std::string key;
};

}  // namespace kovra
