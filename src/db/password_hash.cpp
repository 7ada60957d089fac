#include "db/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace kovra {

std::string NativePasswordHash(std::string_view password) {
  if (password.empty()) return {};  // the server's own form of no password
  unsigned char once[SHA_DIGEST_LENGTH], twice[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(password.data()), password.size(), once);
  SHA1(once, sizeof once, twice);
  OPENSSL_cleanse(once, sizeof once);  // the password's first hash logs in by itself
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "*";
  for (unsigned char b : twice) out += kHex[b >> 4], out += kHex[b & 15];
  return out;
}

void WipeSecret(std::string& secret) {
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

}  // namespace kovra
