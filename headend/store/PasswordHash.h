// Salted PBKDF2 password hashes: what the headend stores instead of passwords.
#pragma once

#include <string>

namespace headend {

// Work factor of new hashes; stored in each hash, so raising it keeps old hashes valid.
inline constexpr int kPasswordIterations = 120000;

// "pbkdf2-sha256$ITERATIONS$SALT$HASH" with hexadecimal salt and hash.
std::string hashPassword(const std::string& password, int iterations = kPasswordIterations);

// False for a wrong password and for a stored text that is not such a hash.
bool verifyPassword(const std::string& password, const std::string& stored);

}  // namespace headend
