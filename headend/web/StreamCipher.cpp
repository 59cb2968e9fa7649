// OpenSSL EVP with padding off: the client strips our zero padding by cutting at the first NUL.
#include "headend/web/StreamCipher.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

namespace headend {
namespace {

// The AES block size in bytes; padded input and the spare room in run are measured in it.
constexpr size_t kBlock = 16;

// Uses the first 16 bytes of the key text as the AES-128 key: a shorter text is filled up with
// zero bytes and a longer one is cut. Two key texts that agree in their first 16 bytes therefore
// give the same key.
std::array<unsigned char, 16> keyBytes(const std::string& keyText) {
    std::array<unsigned char, 16> key{};
    for (size_t i = 0; i < key.size() && i < keyText.size(); ++i) key[i] = static_cast<unsigned char>(keyText[i]);
    return key;
}

std::vector<unsigned char> run(bool encrypt, const std::vector<unsigned char>& in, const std::string& keyText) {
    const auto key = keyBytes(keyText);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1)
        throw std::runtime_error("AES-128-ECB unavailable");
    // Padding is off, so the input must already be a multiple of 16 bytes: encryptAddress pads to
    // one and decryptAddress checks for one before calling.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // Leaves one spare block of room for the output. With padding off the final call adds no
    // bytes, and the vector is then cut to the count actually written.
    std::vector<unsigned char> out(in.size() + kBlock);
    int n = 0, tail = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n, in.data(), static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail) != 1)
        throw std::runtime_error("AES-128-ECB failed");
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

}  // namespace

std::string addressKeyText(const std::string& passphrase, const std::string& secureToken) {
    // A secure token of "0" stands for none, and the pass phrase alone is then the key text.
    return secureToken == "0" ? passphrase : passphrase + secureToken;
}

std::string encryptAddress(const std::string& address, const std::string& keyText) {
    std::vector<unsigned char> plain(address.begin(), address.end());
    // Zero-pads to the next multiple of 16: a 20-byte address becomes 32 bytes and 64 hex
    // characters, while a 16-byte one gets no extra block.
    plain.resize((plain.size() / kBlock + (plain.size() % kBlock ? 1 : 0)) * kBlock, 0);
    // An empty address still gets one block of zeros, so the output is never empty.
    if (plain.empty()) plain.resize(kBlock, 0);
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : run(true, plain, keyText)) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::string decryptAddress(const std::string& hex, const std::string& keyText) {
    std::vector<unsigned char> cipher;
    int high = -1;
    // Reads hex digits of either case and skips any other character; a final unpaired digit is
    // dropped.
    for (char c : hex) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            cipher.push_back(static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    // Text that yields no bytes or a partial block decrypts to an empty string and never reaches
    // the cipher.
    if (cipher.empty() || cipher.size() % kBlock) return {};
    const auto plain = run(false, cipher, keyText);
    std::string out(plain.begin(), plain.end());
    // Cuts at the first NUL, which removes the zero padding; if there is no NUL, the whole text is
    // kept.
    return out.substr(0, out.find('\0'));
}

}  // namespace headend
