#pragma once
// Passwords leave the program only hashed: the account procedures take the
// server's native hash, so no statement, log or cluster cache holds a
// password in the clear.
#include <string>
#include <string_view>

namespace kovra {

// '*' and upper-case hex of SHA1(SHA1(password)), as the server stores it
// for mysql_native_password.
std::string NativePasswordHash(std::string_view password);

// Overwrites a buffer that held a secret, in a way the compiler keeps.
void WipeSecret(std::string& secret);

}  // namespace kovra
