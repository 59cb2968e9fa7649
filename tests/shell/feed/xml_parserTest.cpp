// The answer reader's text rules: case-blind search, the exact "<tag>" form, the value attribute
// with its quote-and-bracket end, piece numbering, blocks and server lists.
#include "shell/feed/xml_parser.h"

#include <gtest/gtest.h>

#include "tests/shell/feed/FeedSamples.h"
#include "tests/shell/session/QtTestSupport.h"

namespace {

const QString kNotFound = QString::fromLatin1(xml_parser::kTagNotFound);
const QString kNotMany = QString::fromLatin1(xml_parser::kNotThatManyNodes);

}  // namespace

TEST(xml_parser, ResultTexts) {
  EXPECT_EQ(kNotFound, QStringLiteral("Error: This tag is not found in the feed"));
  EXPECT_EQ(kNotMany, QStringLiteral("Error: There are not that many nodes in the feed"));
}

TEST(xml_parser, GetTagText) {
  struct Case {
    const char* doc;
    const char* tag;
    int n;
    QString text;
  } cases[] = {
      {"<ppv><isSubscribed>1</isSubscribed></ppv>", "isSubscribed", 1, "1"},
      // Case is ignored in the opening and in the closing tag.
      {"<RVSURL>rvs://a/1</RVSURL>", "rvsUrl", 1, "rvs://a/1"},
      {"<rvsurl>rvs://a/2</RvSuRl>", "rvsUrl", 1, "rvs://a/2"},
      // Only the exact opening form counts.
      {"<rvsUrl id=\"1\">rvs://a/1</rvsUrl>", "rvsUrl", 1, kNotFound},
      {"<rvsUrl >rvs://a/1</rvsUrl>", "rvsUrl", 1, kNotFound},
      {"<other>x</other>", "rvsUrl", 1, kNotFound},
      {"", "rvsUrl", 1, kNotFound},
      // Pieces are numbered from the first occurrence.
      {"<t>one</t><t>two</t><t>three</t>", "t", 2, "two"},
      {"<t>one</t><t>two</t><t>three</t>", "t", 3, "three"},
      {"<t>one</t><t>two</t><t>three</t>", "t", 4, kNotMany},
      {"<t>one</t>", "t", 0, kNotMany},
      {"<t>one</t>", "t", -1, kNotMany},
      // An unclosed element runs to the next opening, or to the end.
      {"<t>abc", "t", 1, "abc"},
      {"<t>abc<t>def</t>", "t", 1, "abc"},
      // Whatever stands inside is returned as it is.
      {"<t>a<b>c</b> d </t>", "t", 1, "a<b>c</b> d "},
      {"<t></t>", "t", 1, ""},
      {"<t>\r\n2\r\n</t>", "t", 1, "\r\n2\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(xml_parser::getTagText(c.doc, c.tag, c.n), c.text) << c.doc << " / " << c.tag << " / " << c.n;
}

TEST(xml_parser, GetValueAttribute) {
  struct Case {
    const char* doc;
    int n;
    QString value;
  } cases[] = {
      {"<bitrate value=\"800\">800 kbps</bitrate>", 1, "800"},
      {"<BITRATE VALUE=\"800\">", 1, "800"},
      {"<bitrate value=\"800\"><bitrate value=\"400\">", 2, "400"},
      {"<bitrate value=\"800\"><bitrate value=\"400\">", 3, kNotMany},
      {"<bitrate value=\"800\">", 0, kNotMany},
      // Without a blank after the name the element is not there at all.
      {"<bitrate>800</bitrate>", 1, kNotFound},
      {"<other value=\"800\">", 1, kNotFound},
      // With a blank but another first attribute: there, but not in the readable form.
      {"<bitrate id=\"b\" value=\"800\">", 1, kNotMany},
      // "/>" is not an end: the value runs on to the next quote-and-bracket pair.
      {"<bitrate value=\"800\"/><x a=\"1\">", 1, "800\"/><x a=\"1"},
      {"<bitrate value=\"800\"/>", 1, "800\"/>"},
      {"<bitrate value=\"\">", 1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(xml_parser::getValueAttribute(c.doc, "bitrate", c.n), c.value) << c.doc << " / " << c.n;
}

TEST(xml_parser, GetTagBlockAndCountTag) {
  EXPECT_EQ(xml_parser::getTagBlock("<a><rvsServers>\r\n<x/>\r\n</rvsServers></a>", "rvsServers"), ">\r\n<x/>\r\n");
  // The opening may carry attributes: the block starts with the rest of its bracket.
  EXPECT_EQ(xml_parser::getTagBlock("<rvsServers kind=\"a\">X</RVSSERVERS>", "rvsServers"), " kind=\"a\">X");
  EXPECT_EQ(xml_parser::getTagBlock("<rvsServers>X<rvsUrl>", "rvsServers"), ">X<rvsUrl>");
  EXPECT_EQ(xml_parser::getTagBlock("<adaptiveServers></adaptiveServers>", "rvsServers"), kNotFound);
  // Only the first element counts.
  EXPECT_EQ(xml_parser::getTagBlock("<l>1</l><l>2</l>", "l"), ">1");

  EXPECT_EQ(xml_parser::countTag("", "rvsUrl"), 0);
  EXPECT_EQ(xml_parser::countTag("<rvsUrl id=\"1\">a</rvsUrl>", "rvsUrl"), 0);
  EXPECT_EQ(xml_parser::countTag("<rvsUrl>a</rvsUrl><RVSURL>b</RVSURL><rvsurl>c", "rvsUrl"), 3);
}

TEST(xml_parser, GetStreamServersOfAHeadendFeed) {
  QStringList bitrates;
  const QStringList servers =
      xml_parser::getStreamServers(feedtest::ladderFeed().document(), "adaptiveServers", bitrates);
  EXPECT_EQ(servers, QStringList({"rvs://127.0.0.1:7139/ladder_1500", "rvs://127.0.0.1:7139/ladder_800",
                                  "rvs://127.0.0.1:7139/ladder_400"}));
  EXPECT_EQ(bitrates, QStringList({"1500", "800", "400"}));
}

TEST(xml_parser, GetStreamServersEdgeCases) {
  struct Case {
    const char* name;
    const char* doc;
    QStringList servers;
    QStringList bitrates;
  } cases[] = {
      {"missing list", "<feed><rvsServers><rvsUrl>rvs://a/1</rvsUrl></rvsServers></feed>", {kNotFound}, {kNotFound}},
      {"list without servers", "<adaptiveServers>\r\n</adaptiveServers><rvsUrl>rvs://outside</rvsUrl>",
       {kNotFound}, {kNotFound}},
      {"more servers than bitrates",
       "<adaptiveServers><rvsUrl>rvs://a/1</rvsUrl><bitrate value=\"900\">"
       "<rvsUrl>rvs://a/2</rvsUrl><bitrate value=\"500\"><rvsUrl>rvs://a/3</rvsUrl></adaptiveServers>",
       {"rvs://a/1", "rvs://a/2", "rvs://a/3"}, {"900", "500", kNotMany}},
      {"servers in capitals, no bitrates",
       "<adaptiveServers><RVSURL>rvs://a/1</RVSURL><rvsurl>rvs://a/2</rvsurl></adaptiveServers>",
       {"rvs://a/1", "rvs://a/2"}, {kNotFound, kNotFound}},
      {"an opening with an attribute is no server",
       "<adaptiveServers><rvsUrl id=\"1\">rvs://a/1</rvsUrl><rvsUrl>rvs://a/2</rvsUrl></adaptiveServers>",
       {"rvs://a/2"}, {kNotFound}},
      {"only the list's own servers",
       "<adaptiveServers><rvsUrl>rvs://a/1</rvsUrl></adaptiveServers><rvsServers><rvsUrl>rvs://b/1</rvsUrl>"
       "</rvsServers>",
       {"rvs://a/1"}, {kNotFound}},
  };
  for (const auto& c : cases) {
    QStringList bitrates{"left over"};
    EXPECT_EQ(xml_parser::getStreamServers(c.doc, "adaptiveServers", bitrates), c.servers) << c.name;
    EXPECT_EQ(bitrates, c.bitrates) << c.name;
  }
}
