// The advertising values of a stream feed: the pre-roll text, the counts rounded halves to even,
// the interval in seconds, and the advertisement address plain, missing, decrypted or unusable.
#include "shell/feed/AdvertisingSettings.h"

#include <gtest/gtest.h>

#include "shell/feed/AddressKey.h"
#include "shell/feed/xml_parser.h"
#include "tests/shell/feed/CipherTestSupport.h"
#include "tests/shell/feed/FeedSamples.h"
#include "tests/shell/session/QtTestSupport.h"

namespace {

using Commercial = AdvertisingSettings::Commercial;

const QString kPassphrase = QString::fromLatin1(AddressKey::kDefaultAddressPassphrase);
const QString kNotFound = QString::fromLatin1(xml_parser::kTagNotFound);

}  // namespace

TEST(AdvertisingSettings, NumbersAndInterval) {
  struct Case {
    QString repeatTimes;
    QString playFrequency;
    qint16 number;
    qint32 seconds;
  } cases[] = {
      {"2", "10", 2, 600},
      {"2.5", "2.5", 2, 150},
      {"3.5", "0.2", 4, 12},
      {" 7 ads", "0.125", 7, 8},  // 7.5 s rounds up to the even 8
      {"\r\n1\r\n", "0.375", 1, 22},  // 22.5 s rounds down to the even 22
      {"-1.5", "-0.5", -2, -30},
      {"abc", "x1", 0, 0},
      {"", "", 0, 0},
      {"+4", ".5", 4, 30},
      {"2.", "1e1", 2, 60},  // no exponent: the number ends at the letter
      // Numbers the values cannot hold count as none.
      {"40000", "40000000", 0, 0},
  };
  for (const auto& c : cases) {
    feedtest::Feed f = feedtest::ladderFeed();
    f.repeatTimes = c.repeatTimes;
    f.playFrequency = c.playFrequency;
    const AdvertisingSettings s = readAdvertisingSettings(f.document(), "0", kPassphrase);
    EXPECT_EQ(s.ad_number, c.number) << c.repeatTimes.toStdString();
    EXPECT_EQ(s.ad_interval, c.seconds) << c.playFrequency.toStdString();
  }

  // Missing elements: no number, no interval, and the pre-roll keeps the not-found text.
  const AdvertisingSettings none = readAdvertisingSettings("<feed><rvsServers/></feed>", "0", kPassphrase);
  EXPECT_EQ(none.ad_preroll, kNotFound);
  EXPECT_EQ(none.ad_number, 0);
  EXPECT_EQ(none.ad_interval, 0);
  EXPECT_EQ(none.commercial, Commercial::Missing);
  EXPECT_EQ(none.commercial_url, kNotFound);
}

TEST(AdvertisingSettings, RoundHalfEven) {
  const std::pair<double, double> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {2.4999, 2},
                                             {2.5001, 3}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {7, 7}};
  for (const auto& [in, out] : cases) EXPECT_EQ(roundHalfEven(in), out) << in;
}

TEST(AdvertisingSettings, CommercialAddress) {
  const QString token = "T0K3N";
  const QString keyed = feedtest::encryptForTest("  rvs://127.0.0.1:7139/ad_1  ", kPassphrase + token);
  struct Case {
    const char* name;
    QString commercial;
    QString secureToken;
    Commercial kind;
    QString url;
    qint16 number;
  } cases[] = {
      {"plain rvs address", "rvs://127.0.0.1:7139/ad_1", token, Commercial::Plain, "rvs://127.0.0.1:7139/ad_1", 3},
      {"an error text", "Error: no commercial", token, Commercial::Plain, "Error: no commercial", 3},
      {"keyed, trimmed", keyed, token, Commercial::Decrypted, "rvs://127.0.0.1:7139/ad_1", 3},
      // Decrypted whether or not the item's own address was: the key needs no encrypted item.
      {"keyed without a token", feedtest::encryptForTest("rvs://h/ad", kPassphrase), "0", Commercial::Decrypted,
       "rvs://h/ad", 3},
      // "RVS" is not "rvs": it counts as encrypted, and it is not hexadecimal of whole blocks.
      {"capitals", "RVS://127.0.0.1:7139/ad_1", token, Commercial::NotDecrypted, "", 0},
      {"keyed with another pass phrase", feedtest::encryptForTest("rvs://h/ad", "Some other pass phrase"), token,
       Commercial::NotDecrypted, "", 0},
  };
  for (const auto& c : cases) {
    feedtest::Feed f = feedtest::ladderFeed();
    f.preRoll = "1";
    f.repeatTimes = "3";
    f.commercial = c.commercial;
    const AdvertisingSettings s = readAdvertisingSettings(f.document(), c.secureToken, kPassphrase);
    EXPECT_EQ(s.commercial, c.kind) << c.name;
    EXPECT_EQ(s.commercial_url, c.url) << c.name;
    EXPECT_EQ(s.ad_number, c.number) << c.name;
    EXPECT_EQ(s.ad_preroll, QStringLiteral("1")) << c.name;
  }
}
