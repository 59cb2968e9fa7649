// Encrypted stream addresses for the feed tests: the openssl examples of tests/data/feed and an
// encryptor for plain texts of the tests' own.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace feedtest {

struct CipherExample {
  QString key;
  QString plain;
  QString hex;
};

inline std::vector<CipherExample> cipherExamples() {
  std::vector<CipherExample> out;
  QFile f(QStringLiteral(KELVO_TEST_DATA) + "/feed/address-cipher.txt");
  if (!f.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QStringList parts = QString::fromUtf8(line).split(u'\t');
    if (parts.size() == 3) out.push_back({parts[0], parts[1], parts[2]});
  }
  return out;
}

// Upper-case hexadecimal of plain, zero padded to whole blocks, under the first 16 bytes of the
// key text's UTF-8 (zero padded) with AES-128-ECB: the form providers send.
inline QString encryptForTest(QByteArray plain, const QString& keyText) {
  QByteArray key = keyText.toUtf8();
  key.resize(16, '\0');
  plain.resize((plain.size() + 15) / 16 * 16, '\0');
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  QByteArray out(plain.size() + 16, '\0');
  int n = 0;
  int tail = 0;
  EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                     nullptr);
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                    reinterpret_cast<const unsigned char*>(plain.constData()), static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
  out.truncate(n + tail);
  return QString::fromLatin1(out.toHex().toUpper());
}

}  // namespace feedtest
