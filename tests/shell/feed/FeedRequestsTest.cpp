// The request bodies: the keys in their order, and values percent-encoded so that "&", "=", "+",
// "%" and blanks in a name or password arrive as typed.
#include "shell/feed/FeedRequests.h"

#include <gtest/gtest.h>

#include "tests/shell/session/QtTestSupport.h"

using namespace FeedRequests;

TEST(FeedRequests, PathsAndBodies) {
  EXPECT_STREQ(kPayPerViewPath, "ppvXml20090201.aspx");
  EXPECT_STREQ(kChannelFeedPath, "pcPlayerChannels.aspx");
  EXPECT_STREQ(kHitPath, "iptvhits.aspx");

  EXPECT_EQ(payPerViewBody("demo", "demo", "pw", "vod-1", Charge::SubscriptionCheck),
            "ispID=demo&username=demo&password=pw&medialibraryid=vod-1&charge=0");
  EXPECT_EQ(payPerViewBody("demo", "demo", "pw", "vod-1", Charge::Charge),
            "ispID=demo&username=demo&password=pw&medialibraryid=vod-1&charge=1");
  EXPECT_EQ(payPerViewBody("demo", "demo", "pw", "vod-1", Charge::StreamFeed),
            "ispID=demo&username=demo&password=pw&medialibraryid=vod-1&charge=2");
  // The channel request names the provider "userID" and the subscriber "sID".
  EXPECT_EQ(channelFeedBody("demo", "u1", "ch-news"), "userID=demo&sID=u1&filter=true&channelid=ch-news");
  EXPECT_EQ(hitBody("demo", "u1", "ch-news"), "ispID=demo&userName=u1&iptvID=ch-news");
}

TEST(FeedRequests, ValuesArePercentEncoded) {
  struct Case {
    QString value;
    QByteArray encoded;
  } cases[] = {
      {"a&b=c", "a%26b%3Dc"},
      {"1+1 %41", "1%2B1%20%2541"},
      {"Az09-._~", "Az09-._~"},
      {"caf\u00e9", "caf%C3%A9"},
      {"#?/", "%23%3F%2F"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(formValue(c.value), c.encoded) << c.value.toStdString();
  EXPECT_EQ(payPerViewBody("isp&x", "u=1", "p&w=d", "m 1", Charge::Charge),
            "ispID=isp%26x&username=u%3D1&password=p%26w%3Dd&medialibraryid=m%201&charge=1");
}
