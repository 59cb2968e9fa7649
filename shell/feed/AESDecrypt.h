// Decryption of stream addresses: hexadecimal AES-128-ECB cipher text, zero padded, keyed by a text.
#pragma once

#include <QString>

// Texts AESDecrypt returns in place of an address; callers compare against them.
inline constexpr const char* kNoCiphertext = "No Ciphertext";
inline constexpr const char* kNoPassword = "No Password";
inline constexpr const char* kTextNotHex = "Text not Hex data";
// Why a cipher text of partial blocks is refused (AESDecrypt itself then returns an empty text).
inline constexpr const char* kNotWholeBlocks = "ciphertext size not a multiple of block size";

// inputtext is read as hexadecimal (every character that is not a digit is skipped, two digits
// make a byte, high digit first, a last single digit is dropped) and decrypted block by block with
// the first 16 bytes of Password's UTF-8 bytes, zero padded, as the key. Returns the plain text
// with its zero padding still on, one of the texts above, or an empty text for partial blocks.
QString AESDecrypt(const QString& inputtext, const QString& Password);

// The same decryption for callers that must know whether they hold a playable address.
struct DecryptedAddress {
  enum class Outcome {
    Decrypted,       // address holds a usable address
    NoCiphertext,    // the cipher text is empty
    NoPassword,      // the key text is empty
    NotHex,          // not one byte of hexadecimal
    NotWholeBlocks,  // the bytes do not fill whole 16-byte blocks
    CipherFailed,    // the cipher library refused
    NotAnAddress,    // decrypted, but not text of an address the shell plays (a wrong key, say)
  };
  Outcome outcome = Outcome::NoCiphertext;
  // The plain text cut at its first NUL; empty unless decrypted. Not trimmed.
  QString address;
  bool ok() const { return outcome == Outcome::Decrypted; }
};

// A usable address is valid UTF-8 without control characters (line breaks included) whose text,
// blanks trimmed, starts with one of the shell's schemes (rvs, http, https, mms, mmsh, mmst) and "://".
DecryptedAddress decryptStreamAddress(const QString& inputtext, const QString& keyText);

// The same test for a plain address (one that came without encryption).
bool isUsableAddress(const QString& text);
