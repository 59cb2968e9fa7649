// The server list of a stream feed: the switching list before the plain one, the missing list, and
// keyed servers decrypted with the pass phrase and the secure token, bad ones left out.
#include "shell/feed/StreamServerList.h"

#include <gtest/gtest.h>

#include "shell/feed/AddressKey.h"
#include "shell/feed/xml_parser.h"
#include "tests/shell/feed/CipherTestSupport.h"
#include "tests/shell/feed/FeedSamples.h"
#include "tests/shell/session/QtTestSupport.h"

namespace {

using Outcome = StreamServerList::Outcome;

const QString kPassphrase = QString::fromLatin1(AddressKey::kDefaultAddressPassphrase);
// A feed without servers gives a list holding just this marker and not an empty list.
const QString kNotFound = QString::fromLatin1(xml_parser::kTagNotFound);

}  // namespace

TEST(StreamServerList, PlainLists) {
  feedtest::Feed plainList = feedtest::ladderFeed();
  plainList.listTag = "rvsServers";
  // The copy gets an empty adaptiveServers element inserted right after <feed>, so the switching
  // list is met first, found empty, and the plain rvsServers list is used.
  feedtest::Feed emptySwitchingList = plainList;  // an empty "adaptiveServers" is as good as none
  QString emptyThenPlain = emptySwitchingList.document();
  emptyThenPlain.replace("<feed>", "<feed>\r\n<adaptiveServers>\r\n</adaptiveServers>");

  struct Case {
    const char* name;
    QString doc;
    bool adaptive;
  } cases[] = {
      {"switching list", feedtest::ladderFeed().document(), true},
      {"plain list", plainList.document(), false},
      {"empty switching list, then the plain one", emptyThenPlain, false},
  };
  for (const auto& c : cases) {
    // With the token "0" the addresses are taken as plain text and nothing is decrypted.
    const StreamServerList list = buildStreamServerList(c.doc, "0", kPassphrase);
    EXPECT_EQ(list.outcome, Outcome::Ready) << c.name;
    EXPECT_EQ(list.streamServers, QStringList({"rvs://127.0.0.1:7139/ladder_1500", "rvs://127.0.0.1:7139/ladder_800",
                                               "rvs://127.0.0.1:7139/ladder_400"}))
        << c.name;
    EXPECT_EQ(list.streamBitrates, QStringList({"1500", "800", "400"})) << c.name;
    EXPECT_EQ(list.adaptive_streaming, c.adaptive) << c.name;
    // max_rvslink is the last index of streamServers: 2 for three servers.
    EXPECT_EQ(list.max_rvslink, 2) << c.name;
    EXPECT_EQ(list.decrypted_url, QStringLiteral("rvs://127.0.0.1:7139/ladder_1500")) << c.name;
  }
}

TEST(StreamServerList, NoServerList) {
  feedtest::Feed empty = feedtest::ladderFeed();
  empty.servers.clear();
  const QString error =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ppv>\r\n<isSubscribed>-1</isSubscribed>\r\n"
      "<message>Not rented: charge the title first.</message>\r\n</ppv>";
  // An error answer, a feed whose list is empty and an empty string all end as NoServerList.
  for (const QString& doc : {error, empty.document(), QString()}) {
    const StreamServerList list = buildStreamServerList(doc, "T0K3N", kPassphrase);
    EXPECT_EQ(list.outcome, Outcome::NoServerList) << doc.toStdString();
    EXPECT_FALSE(list.ok());
    // Callers that test the list for emptiness would miss this one-element marker list.
    EXPECT_EQ(list.streamServers, QStringList{kNotFound});
    EXPECT_TRUE(list.decrypted_url.isEmpty());
  }
}

TEST(StreamServerList, KeyedServersAreDecrypted) {
  const QString key = kPassphrase + "T0K3N";
  feedtest::Feed f = feedtest::ladderFeed();
  QStringList plain;
  for (auto& s : f.servers) {
    plain << s.address;
    s.address = feedtest::encryptForTest(s.address.toUtf8(), key);
  }
  const StreamServerList list = buildStreamServerList(f.document(), "T0K3N", kPassphrase);
  EXPECT_EQ(list.outcome, Outcome::Ready);
  EXPECT_EQ(list.streamServers, plain);
  EXPECT_EQ(list.decrypted_url, plain.first());
  // undecrypted counts the servers left out; none here.
  EXPECT_EQ(list.undecrypted, 0);

  // With the token "0" nothing is decrypted, and cipher texts are no addresses: none is offered.
  EXPECT_EQ(buildStreamServerList(f.document(), "0", kPassphrase).outcome, Outcome::NotDecrypted);

  // The pass phrase comes from the settings: another one keys the same feed differently.
  const StreamServerList wrongPhrase = buildStreamServerList(f.document(), "T0K3N", "Another pass phrase 12345");
  EXPECT_EQ(wrongPhrase.outcome, Outcome::NotDecrypted);
  EXPECT_TRUE(wrongPhrase.streamServers.isEmpty());
  EXPECT_TRUE(wrongPhrase.decrypted_url.isEmpty());
  // All three cipher texts fail, so undecrypted is 3 and the outcome is NotDecrypted rather than
  // NoServerList, since a list was present.
  EXPECT_EQ(wrongPhrase.undecrypted, 3);
}

TEST(StreamServerList, AServerThatDoesNotDecryptIsLeftOutWithItsBitrate) {
  const QString key = kPassphrase + "T0K3N";
  feedtest::Feed f = feedtest::ladderFeed();
  f.servers[0].address = "0123";                                                  // partial block
  f.servers[1].address = feedtest::encryptForTest("not an address", key);           // text, but no address
  f.servers[2].address = feedtest::encryptForTest("rvs://127.0.0.1:7139/l400", key);
  const StreamServerList list = buildStreamServerList(f.document(), "T0K3N", kPassphrase);
  EXPECT_EQ(list.outcome, Outcome::Ready);
  EXPECT_EQ(list.streamServers, QStringList{"rvs://127.0.0.1:7139/l400"});
  EXPECT_EQ(list.streamBitrates, QStringList{"400"});
  // Only one server is left, so max_rvslink is 0, and the bitrate 400 stays paired with it.
  EXPECT_EQ(list.max_rvslink, 0);
  EXPECT_EQ(list.decrypted_url, QStringLiteral("rvs://127.0.0.1:7139/l400"));
  EXPECT_EQ(list.undecrypted, 2);
}

TEST(StreamServerList, APlainServerThatIsNoAddressIsLeftOutWithItsBitrate) {
  const QString mixed =
      "<feed><rvsServers>"
      "<server><rvsUrl>zzzzzzzzzzzzzzzz</rvsUrl><bitrate value=\"1500\">1500 kbps</bitrate></server>"
      "<server><rvsUrl>rvs://h/title_800</rvsUrl><bitrate value=\"800\">800 kbps</bitrate></server>"
      "</rvsServers></feed>";
  // With the token "0" the first value is taken as a plain address and, since it is none, it is
  // dropped together with its 1500 bitrate.
  const StreamServerList list = buildStreamServerList(mixed, "0", kPassphrase);
  EXPECT_EQ(list.outcome, Outcome::Ready);
  EXPECT_EQ(list.streamServers, QStringList({"rvs://h/title_800"}));
  EXPECT_EQ(list.streamBitrates, QStringList({"800"}));
  EXPECT_EQ(list.decrypted_url, "rvs://h/title_800");
  EXPECT_EQ(list.undecrypted, 1);
  // A feed cut off inside its first address, control bytes after it.
  const QString broken = QString::fromLatin1("<feed><isSubscribed>1<rvsServers><rvsUrl>\x01\x02\x1b[2J\x7f", 48);
  // Nothing usable is left in the cut-off feed, and it ends as NotDecrypted rather than
  // NoServerList.
  EXPECT_EQ(buildStreamServerList(broken, "0", kPassphrase).outcome, Outcome::NotDecrypted);
}
