// Stream addresses as the client decrypts them: AES-128-ECB, zero-padded, written as hexadecimal.
#pragma once

#include <string>

namespace headend {

// The key text: the pass phrase, followed by the provider's secure token unless it is "0".
std::string addressKeyText(const std::string& passphrase, const std::string& secureToken);

// Upper-case hexadecimal of the encrypted address; the key is the first 16 bytes of the key
// text padded with zero bytes.
std::string encryptAddress(const std::string& address, const std::string& keyText);
// The reverse, cut at the first NUL; empty when the text is not whole blocks of hexadecimal.
std::string decryptAddress(const std::string& hex, const std::string& keyText);

}  // namespace headend
