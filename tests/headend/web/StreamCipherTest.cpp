// Encrypted stream addresses decrypt the way the client does it: hex, AES-128-ECB, NUL-cut.
#include "headend/web/StreamCipher.h"

#include <gtest/gtest.h>

#include <vector>

using namespace headend;

namespace {

TEST(StreamCipher, KeyTextJoinsTheSecureTokenUnlessItIsZero) {
    EXPECT_EQ(addressKeyText("phrase", "0"), "phrase");
    EXPECT_EQ(addressKeyText("phrase", "T0K"), "phraseT0K");
}

TEST(StreamCipher, RoundTripsAddressesOfEveryLength) {
    const std::string key = addressKeyText("Qz7RbTn2WkDpLx9MvHc4JsYe6GaUf3Ni", "0");
    for (const std::string& address : std::vector<std::string>{"rvs://h/a", "rvs://127.0.0.1:7139/0123", "rvs://127.0.0.1:7139/0123456789.ts",
                                      std::string(64, 'x')}) {
        const std::string hex = encryptAddress(address, key);
        EXPECT_EQ(hex.size() % 32, 0u);
        EXPECT_EQ(decryptAddress(hex, key), address);
        // The client skips blanks and line breaks inside the hexadecimal text.
        EXPECT_EQ(decryptAddress(hex.substr(0, 10) + " \r\n" + hex.substr(10), key), address);
    }
}

TEST(StreamCipher, MatchesAKnownAes128EcbBlock) {
    // FIPS-197 example: key 000102...0f, plaintext 00112233...ff.
    const std::string key("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);
    const std::string plain("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16);
    EXPECT_EQ(encryptAddress(plain, key), "69C4E0D86A7B0430D8CDB78070B4C55A");
}

TEST(StreamCipher, OnlyTheFirstSixteenKeyBytesCount) {
    EXPECT_EQ(encryptAddress("rvs://h/a", "0123456789abcdefEXTRA"), encryptAddress("rvs://h/a", "0123456789abcdef"));
}

}  // namespace
