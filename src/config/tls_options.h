#pragma once
// TLS of a connection, asked for by the deployment (service.cnf or the
// environment: config/service_account.h). Naming any file makes it required
// and verified: the server's certificate against the CA file, the server's
// name or address against the certificate. Nothing named: the connection is
// in the clear, as before.
#include <string>

namespace kovra {

struct TlsOptions {
  std::string ca;    // CA file
  std::string cert;  // client certificate, optional (with its key)
  std::string key;
  bool required() const { return !ca.empty() || !cert.empty() || !key.empty(); }
};

}  // namespace kovra
