// HMAC-SHA256 of provider and user, compared in constant time.
#include "headend/auth/SessionSigner.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace headend {

// 32 random bytes, so each restart changes every token. If no random bytes are available,
// construction throws.
SessionSigner::SessionSigner() : secret_(32, '\0') {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(secret_.data()), static_cast<int>(secret_.size())) != 1)
        throw std::runtime_error("no random bytes for the session secret");
}

SessionSigner::SessionSigner(std::string secret) : secret_(std::move(secret)) {}

std::string SessionSigner::token(const std::string& provider, const std::string& user) const {
    // The newline separator keeps ("ab","c") and ("a","bc") from signing the same message.
    const std::string message = provider + '\n' + user;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &len);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Lowercase hex of the SHA-256 output: 32 bytes give 64 characters.
    for (unsigned int i = 0; i < len; ++i) {
        hex += digits[mac[i] >> 4];
        hex += digits[mac[i] & 15];
    }
    return hex;
}

bool SessionSigner::check(const std::string& provider, const std::string& user, const std::string& token) const {
    const std::string expected = this->token(provider, user);
    // Sizes are checked first because CRYPTO_memcmp compares equal lengths. Its time does not
    // depend on where the bytes differ.
    return token.size() == expected.size() && CRYPTO_memcmp(token.data(), expected.data(), expected.size()) == 0;
}

}  // namespace headend
