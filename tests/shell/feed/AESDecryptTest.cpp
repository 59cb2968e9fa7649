// Stream-address decryption: the refusal texts, the hexadecimal and key rules, examples made by
// the openssl command line, and the structured form that tells a usable address from anything else.
#include "shell/feed/AESDecrypt.h"

#include <gtest/gtest.h>

#include "shell/feed/AddressKey.h"
#include "tests/shell/feed/CipherTestSupport.h"
#include "tests/shell/session/QtTestSupport.h"

namespace {

using Outcome = DecryptedAddress::Outcome;

const QString kPassphrase = QString::fromLatin1(AddressKey::kDefaultAddressPassphrase);

// Pads to whole 16-byte blocks, counting UTF-8 bytes but adding one NUL character per missing
// byte: a 28-byte text gets 4 NULs, and a 16-byte text gets none because the outer modulo turns 16
// into 0.
QString padded(const QString& plain) {
  const qsizetype bytes = plain.toUtf8().size();
  return plain + QString((16 - bytes % 16) % 16, QChar(u'\0'));
}

}  // namespace

TEST(AESDecrypt, OpensslExamples) {
  const auto examples = feedtest::cipherExamples();
  // A missing or unreadable data file gives an empty list, so it fails here rather than letting
  // the loop pass with nothing checked.
  ASSERT_EQ(examples.size(), 4u) << "tests/data/feed/address-cipher.txt";
  for (const auto& e : examples) {
    // The zero padding comes back; callers cut it at the first NUL.
    EXPECT_EQ(AESDecrypt(e.hex, e.key), padded(e.plain)) << e.key.toStdString();
    // Hex digits are accepted in either case.
    EXPECT_EQ(AESDecrypt(e.hex.toLower(), e.key), padded(e.plain)) << e.key.toStdString();
    const DecryptedAddress d = decryptStreamAddress(e.hex, e.key);
    EXPECT_EQ(d.outcome, Outcome::Decrypted) << e.key.toStdString();
    EXPECT_EQ(d.address, e.plain) << e.key.toStdString();
    // The tests' own encryptor agrees with openssl, so the addresses it makes below are real ones.
    EXPECT_EQ(feedtest::encryptForTest(e.plain.toUtf8(), e.key), e.hex) << e.key.toStdString();
  }
}

TEST(AESDecrypt, RefusalsAndHexRules) {
  // The plain text is exactly 16 bytes, so with no padding needed the result is one block, 32 hex
  // digits.
  const QString block = feedtest::encryptForTest("rvs://h:1/abcdef", "k");  // exactly one block
  ASSERT_EQ(block.size(), 32);
  struct Case {
    const char* name;
    QString input;
    QString key;
    QString result;
    Outcome outcome;
  } cases[] = {
      {"empty cipher text", "", "k", "No Ciphertext", Outcome::NoCiphertext},
      {"both empty", "", "", "No Ciphertext", Outcome::NoCiphertext},
      {"empty key", block, "", "No Password", Outcome::NoPassword},
      {"no digit at all", "xyz - !", "k", "Text not Hex data", Outcome::NotHex},
      {"one lone digit", "g7", "k", "Text not Hex data", Outcome::NotHex},
      {"fifteen bytes", block.left(30), "k", "", Outcome::NotWholeBlocks},
      {"seventeen bytes", block + "00", "k", "", Outcome::NotWholeBlocks},
      {"a last single digit is dropped", block + "F", "k", "rvs://h:1/abcdef", Outcome::Decrypted},
      {"blanks and line breaks are skipped",
       block.left(5) + " " + block.mid(5, 9) + "\r\n" + block.mid(14, 10) + "\n\t " + block.mid(24), "k",
       "rvs://h:1/abcdef", Outcome::Decrypted},
      {"any other character is skipped too", "zz" + block.left(16) + "--" + block.mid(16) + "?", "k",
       "rvs://h:1/abcdef", Outcome::Decrypted},
  };
  // Each case checks both forms: the plain function's text, including the refusal messages and an
  // empty text for partial blocks, and the structured outcome.
  for (const auto& c : cases) {
    EXPECT_EQ(AESDecrypt(c.input, c.key), c.result) << c.name;
    const DecryptedAddress d = decryptStreamAddress(c.input, c.key);
    EXPECT_EQ(d.outcome, c.outcome) << c.name;
    // Every refused or unusable outcome carries an empty address, so callers can test ok() alone.
    if (!d.ok()) {
      EXPECT_TRUE(d.address.isEmpty()) << c.name;
    }
  }
  // The partial-block message exists as a constant even though the plain function returns an empty
  // text for those inputs.
  EXPECT_EQ(QString::fromLatin1(kNotWholeBlocks), QStringLiteral("ciphertext size not a multiple of block size"));
}

TEST(AESDecrypt, OnlyTheFirstSixteenKeyBytesCount) {
  const QString address = QStringLiteral("rvs://127.0.0.1:7139/movie_1");
  // Encrypted under the whole passphrase, but only its first 16 bytes reach the cipher.
  const QString hex = feedtest::encryptForTest(address.toUtf8(), kPassphrase);
  // Anything after byte 16 (a secure token, the rest of the 32 bytes) leaves the key alone.
  for (const QString& key : {kPassphrase, kPassphrase.left(16), kPassphrase + "T0K3N", kPassphrase.left(16) + "x"})
    EXPECT_EQ(decryptStreamAddress(hex, key).address, address) << key.toStdString();
  // Byte 16 itself counts.
  QString sixteenthChanged = kPassphrase.left(15) + "#";
  // A changed key byte gives unreadable output, not an error, so it ends up as NotAnAddress rather
  // than a refusal.
  EXPECT_EQ(decryptStreamAddress(hex, sixteenthChanged).outcome, Outcome::NotAnAddress);
  // A short key is padded with zero bytes: "k" and "k" followed by NULs are one key.
  const QString shortHex = feedtest::encryptForTest(address.toUtf8(), "k");
  // The padding applies to UTF-8 bytes, so explicit trailing NULs build the same 16-byte key as
  // the bare "k".
  EXPECT_EQ(decryptStreamAddress(shortHex, QString("k") + QChar(u'\0') + QChar(u'\0')).address, address);
}

TEST(AESDecrypt, PlainTextThatIsNoAddress) {
  struct Case {
    const char* name;
    QByteArray plain;
    Outcome outcome;
  } cases[] = {
      {"rvs", "rvs://127.0.0.1:7139/movie_1", Outcome::Decrypted},
      {"http", "http://example.com/a.mp4", Outcome::Decrypted},
      {"https", "https://example.com/a.mp4", Outcome::Decrypted},
      {"mms", "mms://example.com/live", Outcome::Decrypted},
      {"blanks around", "  rvs://h/ad   ", Outcome::Decrypted},
      {"not an address", "hello world", Outcome::NotAnAddress},
      {"local file", "file:///etc/passwd", Outcome::NotAnAddress},
      {"scheme only", "rvs://", Outcome::NotAnAddress},
      {"line break inside", "rvs://h/a\nrvs://h/b", Outcome::NotAnAddress},
      {"line break after", "rvs://h/a\r\n", Outcome::NotAnAddress},
      {"not UTF-8", "rvs://h/\xff\xfe", Outcome::NotAnAddress},
      {"nothing before the padding", "", Outcome::NotAnAddress},
  };
  for (const auto& c : cases) {
    QByteArray plain = c.plain;
    // An empty plain text would encrypt to no cipher text at all and be refused as NoCiphertext; a
    // block of NULs instead decrypts to an empty text once cut at the first NUL.
    if (plain.isEmpty()) plain = QByteArray(16, '\0');
    const DecryptedAddress d = decryptStreamAddress(feedtest::encryptForTest(plain, "key"), "key");
    EXPECT_EQ(d.outcome, c.outcome) << c.name;
    if (d.ok()) {
      EXPECT_EQ(d.address, QString::fromUtf8(c.plain)) << c.name;
    }
  }
}

TEST(AESDecrypt, AWrongKeyGivesNoAddress) {
  const QString hex = feedtest::encryptForTest("rvs://127.0.0.1:7139/movie_1", kPassphrase + "T0K3N");
  // The key differs within its first 16 bytes, so the output is unreadable bytes.
  const DecryptedAddress d = decryptStreamAddress(hex, "another key text");
  EXPECT_EQ(d.outcome, Outcome::NotAnAddress);
  EXPECT_TRUE(d.address.isEmpty());
  // The plain function still returns what came out, as its callers expect.
  EXPECT_FALSE(AESDecrypt(hex, "another key text").isEmpty());
}

TEST(AddressKey, PassphraseAndSecureToken) {
  EXPECT_EQ(kPassphrase, QStringLiteral("Qz7RbTn2WkDpLx9MvHc4JsYe6GaUf3Ni"));
  // Only the exact token "0" means no token: the key text is then the pass phrase alone, any other
  // token is appended to it, and "00" counts as a token.
  EXPECT_EQ(AddressKey::addressKeyText("pass", "0"), QStringLiteral("pass"));
  EXPECT_EQ(AddressKey::addressKeyText("pass", "T0K3N"), QStringLiteral("passT0K3N"));
  EXPECT_FALSE(AddressKey::hasSecureToken("0"));
  EXPECT_TRUE(AddressKey::hasSecureToken("T0K3N"));
  EXPECT_TRUE(AddressKey::hasSecureToken("00"));
}
