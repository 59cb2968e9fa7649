// PBKDF2-HMAC-SHA256 with a random 16-byte salt, compared in constant time.
#include "headend/store/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace headend {
namespace {

constexpr const char* kScheme = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// Two lowercase digits per byte, high nibble first: byte 0xa7 gives "a7".
std::string toHex(const unsigned char* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// Reads two characters at a time in base 16; an odd length or a pair that is not exactly two hex
// digits fails, and uppercase digits are accepted.
bool fromHex(const std::string& hex, std::vector<unsigned char>& out) {
    if (hex.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        const auto r = std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
        if (r.ec != std::errc() || r.ptr != hex.data() + i + 2) return false;
        out.push_back(static_cast<unsigned char>(v));
    }
    return true;
}

// Reports OpenSSL failure as false instead of throwing, so each caller decides what failure means.
bool derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* out, int outLen) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(), outLen, out) == 1;
}

}  // namespace

std::string hashPassword(const std::string& password, int iterations) {
    std::vector<unsigned char> salt(kSaltBytes);
    // Without random bytes there is no salt, so hashing throws instead of using an unfilled salt.
    if (RAND_bytes(salt.data(), kSaltBytes) != 1) throw std::runtime_error("no random bytes for a salt");
    unsigned char hash[kHashBytes];
    if (!derive(password, salt, iterations, hash, kHashBytes)) throw std::runtime_error("PBKDF2 failed");
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + toHex(salt.data(), salt.size()) +
           "$" + toHex(hash, kHashBytes);
}

bool verifyPassword(const std::string& password, const std::string& stored) {
    // Finds the three '$' separators; a missing one leaves npos, which carries on to d3 and
    // rejects the text. The scheme check compares everything before the first '$' with the whole
    // scheme name.
    const auto d1 = stored.find('$');
    const auto d2 = d1 == std::string::npos ? d1 : stored.find('$', d1 + 1);
    const auto d3 = d2 == std::string::npos ? d2 : stored.find('$', d2 + 1);
    if (d3 == std::string::npos || stored.compare(0, d1, kScheme) != 0) return false;
    int iterations = 0;
    const auto r = std::from_chars(stored.data() + d1 + 1, stored.data() + d2, iterations);
    // The work factor must be all digits from 1 to 10,000,000, which bounds how long one
    // verification can run.
    if (r.ec != std::errc() || r.ptr != stored.data() + d2 || iterations < 1 || iterations > 10000000)
        return false;
    std::vector<unsigned char> salt, expected;
    // The hash length comes from the stored text, 1 to 64 bytes, and the derivation produces
    // exactly that many bytes to compare.
    if (!fromHex(stored.substr(d2 + 1, d3 - d2 - 1), salt) || !fromHex(stored.substr(d3 + 1), expected) ||
        expected.empty() || expected.size() > 64)
        return false;
    std::vector<unsigned char> actual(expected.size());
    if (!derive(password, salt, iterations, actual.data(), static_cast<int>(actual.size()))) return false;
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not reveal how
    // much of the hash matched.
    return CRYPTO_memcmp(actual.data(), expected.data(), expected.size()) == 0;
}

}  // namespace headend
