// Decryption of stream addresses: hexadecimal AES-128-ECB cipher text, zero padded, keyed by a text.
#include "shell/feed/AESDecrypt.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringDecoder>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace {

using Outcome = DecryptedAddress::Outcome;

constexpr qsizetype kBlock = 16;  // AES block size in bytes
constexpr qsizetype kKeyText = 32;  // the key text is cut or padded to this many bytes ...
constexpr qsizetype kKey = 16;      // ... of which AES-128 uses the first 16

// The bytes are empty unless the outcome is Decrypted.
struct Plain {
  Outcome outcome = Outcome::NoCiphertext;
  QByteArray bytes;
};

// Letters count in either case, and any other character gives -1.
int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// high holds the first digit of a pair until its partner arrives, so a digit with no partner is
// dropped. For example, "a1B" yields the single byte 0xA1.
QByteArray hexBytes(const QString& text) {
  QByteArray out;
  out.reserve(text.size() / 2);
  int high = -1;
  for (const QChar c : text) {
    const int v = hexDigit(c);
    if (v < 0) continue;  // blanks and line breaks of a wrapped cipher text, or anything else
    if (high < 0) {
      high = v;
    } else {
      out.append(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

Plain decrypt(const QString& inputtext, const QString& Password) {
  // The order of the checks decides the outcome, so an empty cipher text together with an empty
  // key reports NoCiphertext.
  if (inputtext.isEmpty()) return {Outcome::NoCiphertext, {}};
  if (Password.isEmpty()) return {Outcome::NoPassword, {}};
  const QByteArray cipher = hexBytes(inputtext);
  if (cipher.isEmpty()) return {Outcome::NotHex, {}};
  if (cipher.size() % kBlock != 0) return {Outcome::NotWholeBlocks, {}};
  // This keeps the cast of the size to int, which EVP_DecryptUpdate takes, and the
  // one-block-larger buffer within int range.
  if (cipher.size() > INT_MAX - kBlock) return {Outcome::CipherFailed, {}};

  QByteArray keyText = Password.toUtf8();
  // A key text longer than 16 bytes has its extra bytes ignored, and a shorter one is zero filled.
  // For example, the 3 bytes of "abc" become a key of "abc" followed by 13 zero bytes.
  keyText.resize(kKeyText, '\0');
  std::array<unsigned char, kKey> key{};
  std::copy_n(reinterpret_cast<const unsigned char*>(keyText.constData()), kKey, key.begin());
  OPENSSL_cleanse(keyText.data(), static_cast<size_t>(keyText.size()));

  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // The buffer has one spare block beyond the cipher text, the room the cipher library may need
  // for its output.
  QByteArray plain(cipher.size() + kBlock, '\0');
  int written = 0;
  int tail = 0;
  // The chain stops at the first step that fails. With padding off, the final step adds no bytes,
  // and the plain text keeps its zero padding.
  const bool done =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr) == 1 &&
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                        reinterpret_cast<const unsigned char*>(cipher.constData()), static_cast<int>(cipher.size())) ==
          1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + written, &tail) == 1;
  // The key bytes are wiped before either return, on failure as well as on success.
  OPENSSL_cleanse(key.data(), key.size());
  if (!done) return {Outcome::CipherFailed, {}};
  plain.truncate(written + tail);
  return {Outcome::Decrypted, plain};
}

bool hasControlCharacter(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // This catches C0 controls (tab, CR and LF included), DEL and the C1 range.
    if (u < 0x20 || (u >= 0x7f && u <= 0x9f)) return true;
  }
  return false;
}

}  // namespace

bool isUsableAddress(const QString& text) {
  static const QRegularExpression kAddress(QStringLiteral("^(rvs|https?|mms[ht]?)://\\S"),
                                           QRegularExpression::CaseInsensitiveOption);
  return !hasControlCharacter(text) && kAddress.match(text.trimmed()).hasMatch();
}

QString AESDecrypt(const QString& inputtext, const QString& Password) {
  const Plain p = decrypt(inputtext, Password);
  switch (p.outcome) {
    // fromUtf8 keeps the zero padding and does not refuse invalid UTF-8.
    case Outcome::Decrypted: return QString::fromUtf8(p.bytes);
    case Outcome::NoCiphertext: return QString::fromLatin1(kNoCiphertext);
    case Outcome::NoPassword: return QString::fromLatin1(kNoPassword);
    case Outcome::NotHex: return QString::fromLatin1(kTextNotHex);
    case Outcome::NotWholeBlocks:
    case Outcome::CipherFailed:
    // decrypt never returns NotAnAddress, and partial blocks and cipher failures all fall through
    // to the empty text.
    case Outcome::NotAnAddress: break;
  }
  return {};
}

DecryptedAddress decryptStreamAddress(const QString& inputtext, const QString& keyText) {
  Plain p = decrypt(inputtext, keyText);
  if (p.outcome != Outcome::Decrypted) return {p.outcome, {}};
  // Cutting at the first NUL strips the zero padding; a NUL inside the text would end it there as
  // well.
  const qsizetype nul = p.bytes.indexOf('\0');
  if (nul >= 0) p.bytes.truncate(nul);
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(p.bytes);
  // Unlike AESDecrypt, invalid UTF-8 is refused here.
  if (utf8.hasError() || !isUsableAddress(text)) return {Outcome::NotAnAddress, {}};
  return {Outcome::Decrypted, text};
}
