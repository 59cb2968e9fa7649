// The requests end to end against the reference headend: a subscriber whose id and password hold
// form delimiters signs in and is charged, and the title and channel feeds, keyed by a secure token,
// give the servers and advertising values the headend meant.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "shell/feed/AddressKey.h"
#include "shell/feed/AdvertisingSettings.h"
#include "shell/feed/FeedRequests.h"
#include "shell/feed/NetworkWebServices.h"
#include "shell/feed/StreamServerList.h"
#include "shell/feed/webfunction.h"
#include "shell/feed/xml_parser.h"
#include "tests/shell/feed/FeedHeadend.h"
#include "tests/shell/session/QtTestSupport.h"

using namespace FeedRequests;

namespace {

// The subscriber of tests/data/feed/feed.conf.
const QString kProvider = QStringLiteral("vault");
// The id and password mix "+", "%", "&", "=" and a blank, so that any missing or partial
// percent-encoding changes what the headend reads; the first test depends on these exact
// characters.
const QString kUser = QStringLiteral("sam+1%41");
const QString kPassword = QStringLiteral("a&b=c+d %41");
const QString kToken = QStringLiteral("T0K3N");
// Joined with kToken, this pass phrase keys the server and advertising values of the feeds read
// below.
const QString kPassphrase = QString::fromLatin1(AddressKey::kDefaultAddressPassphrase);

}  // namespace

class FeedHeadendTest : public ::testing::Test {
 protected:
  // Starts one headend for the whole suite. When the binary is absent nothing starts and each
  // SetUp skips; when it does not come up, headend_ stays null and startError_ keeps its output
  // for the assertion in SetUp.
  static void SetUpTestSuite() {
    // A Qt core application must exist before QProcess and the network classes can run their
    // events.
    kelvotest::coreApp();
    if (!feedtest::FeedHeadend::available()) return;
    headend_ = std::make_unique<feedtest::FeedHeadend>();
    if (!headend_->start(&startError_)) headend_.reset();
  }
  static void TearDownTestSuite() { headend_.reset(); }

  // The skip comes before the assertion, so a missing binary shows as skipped rather than failed.
  // Each test gets a fresh transport whose prefix lambda reads servicePrefix at every request.
  void SetUp() override {
    if (!feedtest::FeedHeadend::available()) GTEST_SKIP() << "kelvo-headend is not built";
    ASSERT_TRUE(headend_) << startError_.toStdString();
    services_ = std::make_unique<NetworkWebServices>([] { return headend_->servicePrefix; });
  }

  // Posts one form and pumps events until done has run or 60 s pass; on a time-out it returns a
  // default WebAnswer, which the callers then find not ok().
  WebAnswer exchange(const char* path, const QByteArray& body) {
    std::optional<WebAnswer> answer;
    services_->postXml(QString::fromLatin1(path), body, [&](const WebAnswer& a) { answer = a; });
    kelvotest::waitUntil([&] { return answer.has_value(); }, 60000);
    return answer.value_or(WebAnswer{});
  }

  // Returns the text of the first isSubscribed element; the tests below expect "1", "0", "2" or
  // "-1" from it.
  QString isSubscribed(const QByteArray& body) {
    const WebAnswer a = exchange(kPayPerViewPath, body);
    EXPECT_TRUE(a.ok()) << a.detail.toStdString();
    return xml_parser::getTagText(a.text(), "isSubscribed", 1);
  }

  static inline std::unique_ptr<feedtest::FeedHeadend> headend_;
  static inline QString startError_;
  std::unique_ptr<NetworkWebServices> services_;
};

TEST_F(FeedHeadendTest, DelimitersInIdAndPasswordArriveAsTyped) {
  // Encoded by payPerViewBody, the delimiters reach the headend intact and the subscriber is
  // found.
  EXPECT_EQ(isSubscribed(payPerViewBody(kProvider, kUser, kPassword, "vod-ladder", Charge::SubscriptionCheck)), "1");
  // The same values sent unencoded: the server reads another user and a cut-off password.
  const QByteArray raw = "ispID=" + kProvider.toUtf8() + "&username=" + kUser.toUtf8() + "&password=" +
                         kPassword.toUtf8() + "&medialibraryid=vod-ladder&charge=0";
  EXPECT_EQ(isSubscribed(raw), "-1");
  // What an unencoded "%41" and "+" would have turned into is another account.
  EXPECT_EQ(isSubscribed(payPerViewBody(kProvider, kUser, "a&b=c d A", "vod-ladder", Charge::SubscriptionCheck)),
            "-1");
}

// The order of steps matters: before the charge the title reads "0", the charge answers "2" with 6
// tokens left, and a later check still reads "2", so the charge was stored by the headend. The
// suite shares one headend, so a rerun within the same suite would start from the charged state.
TEST_F(FeedHeadendTest, ChargesAPayPerViewTitle) {
  EXPECT_EQ(isSubscribed(payPerViewBody(kProvider, kUser, kPassword, "vod-ppv", Charge::SubscriptionCheck)), "0");
  const WebAnswer charged =
      exchange(kPayPerViewPath, payPerViewBody(kProvider, kUser, kPassword, "vod-ppv", Charge::Charge));
  EXPECT_EQ(xml_parser::getTagText(charged.text(), "isSubscribed", 1), "2");
  EXPECT_EQ(xml_parser::getTagText(charged.text(), "tokensLeft", 1), "6");
  EXPECT_EQ(isSubscribed(payPerViewBody(kProvider, kUser, kPassword, "vod-ppv", Charge::SubscriptionCheck)), "2");
}

TEST_F(FeedHeadendTest, TitleFeedGivesKeyedServersAndAdvertising) {
  const WebAnswer a =
      exchange(kPayPerViewPath, payPerViewBody(kProvider, kUser, kPassword, "vod-ladder", Charge::StreamFeed));
  ASSERT_TRUE(a.ok()) << a.detail.toStdString();
  const QString doc = a.text();
  // The headend keyed every server: what stands in the feed is cipher text, not an address.
  EXPECT_FALSE(xml_parser::getTagText(doc, "rvsUrl", 1).startsWith("rvs")) << doc.toStdString();

  // The token and pass phrase turn the cipher texts back into the three addresses, highest bitrate
  // first; max_rvslink is the last index, 2 for three servers, and decrypted_url is the first
  // address.
  const StreamServerList list = buildStreamServerList(doc, kToken, kPassphrase);
  ASSERT_EQ(list.outcome, StreamServerList::Outcome::Ready) << doc.toStdString();
  EXPECT_TRUE(list.adaptive_streaming);
  EXPECT_EQ(list.streamServers, QStringList({"rvs://127.0.0.1:7139/ladder_1500", "rvs://127.0.0.1:7139/ladder_800",
                                             "rvs://127.0.0.1:7139/ladder_400"}));
  EXPECT_EQ(list.streamBitrates, QStringList({"1500", "800", "400"}));
  EXPECT_EQ(list.max_rvslink, 2);
  EXPECT_EQ(list.decrypted_url, QStringLiteral("rvs://127.0.0.1:7139/ladder_1500"));

  // The advertising values are read with the same token and pass phrase as the servers.
  const AdvertisingSettings ads = readAdvertisingSettings(doc, kToken, kPassphrase);
  EXPECT_EQ(ads.ad_preroll, QStringLiteral("0"));
  EXPECT_EQ(ads.ad_number, 3);
  EXPECT_EQ(ads.ad_interval, 150);
  EXPECT_EQ(ads.commercial, AdvertisingSettings::Commercial::Plain);
  EXPECT_EQ(ads.commercial_url, QStringLiteral("rvs://127.0.0.1:7139/ad_1"));
}

TEST_F(FeedHeadendTest, ChannelFeedAndHitReport) {
  const WebAnswer a = exchange(kChannelFeedPath, channelFeedBody(kProvider, kUser, "ch-news"));
  ASSERT_TRUE(a.ok()) << a.detail.toStdString();
  const StreamServerList list = buildStreamServerList(a.text(), kToken, kPassphrase);
  ASSERT_EQ(list.outcome, StreamServerList::Outcome::Ready) << a.text().toStdString();
  // A channel feed carries a plain server list, so adaptive_streaming is false here.
  EXPECT_FALSE(list.adaptive_streaming);
  EXPECT_EQ(list.streamServers, QStringList{"rvs://127.0.0.1:7139/news"});
  EXPECT_EQ(list.streamBitrates, QStringList{"2000"});
  EXPECT_EQ(readAdvertisingSettings(a.text(), kToken, kPassphrase).ad_number, 0);

  // webfunction posts through the same transport and hands its callback the answer as text.
  webfunction form(*services_);
  std::optional<QString> result;
  form.webservice(kHitPath, hitBody(kProvider, kUser, "ch-news"), [&](const QString& r) { result = r; });
  // waitUntil reports whether the condition held, so a time-out fails here rather than
  // dereferencing an empty result below.
  ASSERT_TRUE(kelvotest::waitUntil([&] { return result.has_value(); }, 60000));
  EXPECT_EQ(xml_parser::getTagText(*result, "result", 1), "OK") << result->toStdString();
  EXPECT_EQ(xml_parser::getTagText(*result, "mediaId", 1), "ch-news");
}
