// The play flow over scripted web services, fake dialogs and a fake viewer: what each kind of item
// asks, charges and starts, and what the subscriber is told when something is refused or fails.
#include "shell/guide/PlayFlow.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "shell/download/DownloadQueue.h"
#include "shell/feed/NetworkWebServices.h"
#include "shell/feed/webfunction.h"
#include "shell/guide/GuideSelection.h"
#include "shell/library/ftp/Quorvex.h"
#include "shell/local/NullMediaControl.h"
#include "shell/local/PlayerAdaptor.h"
#include "shell/model/GuidePanelModel.h"
#include "shell/session/PlayerProperties.h"
#include "shell/session/StringTable.h"
#include "tests/shell/feed/CipherTestSupport.h"
#include "tests/shell/feed/FakeWebService.h"
#include "tests/shell/guide/support/FlowRig.h"
#include "winmsg/Messages.h"

using Step = PlayFlow::Step;
using kelvotest::waitUntil;

namespace {

// Builds a feed whose list element (rvsServers unless another is named) holds each server as an
// rvsUrl with a bitrate of 800. Lines end in \r\n, and extra goes after the list, still inside
// feed.
QString feed(const QStringList& servers, const char* list = "rvsServers", const QString& extra = {}) {
  QString doc = QStringLiteral("<feed>\r\n<%1>\r\n").arg(list);
  for (const QString& s : servers)
    doc += "<server><rvsUrl>" + s + "</rvsUrl><bitrate value=\"800\">800 kbps</bitrate></server>\r\n";
  return doc + QStringLiteral("</%1>\r\n").arg(list) + extra + "</feed>";
}
// A subscription answer. In these tests, "1" or "2" from the charge=0 check plays without a
// charge, and "0" leads to a rental. "-1", "3" or a missing element end the attempt. From
// charge=1, "2" is the answer the playing tests use for an accepted charge.
QString subscribed(const char* value) { return QStringLiteral("<ppv><isSubscribed>%1</isSubscribed></ppv>").arg(value); }

}  // namespace

// The fixture adds to FlowRig, which supplies the flow, its scripted services and dialogs, the
// viewer rig, the panel, the local player and the properties used below.
class PlayFlowTest : public ::testing::Test, protected FlowRig {
 protected:
  // A password holding "&" and "=" shows whether form encoding keeps it whole. The media path is
  // the temporary folder, where the downloaded-file test writes its file.
  void SetUp() override {
    props.setContentDistributor("demo");
    props.setUserID("alice");
    props.setUserPass("p&ss=1");
    props.setMediaPath(dir.path());
    StringTable::setLanguageBase(StringTable::kEnglishBase);
  }
  // The language base is global, so it is reset after every test, including the Korean one.
  void TearDown() override { StringTable::setLanguageBase(StringTable::kEnglishBase); }

  // A guide item with a ".streaming" extension; type, address, id and title vary per test.
  MediaInfo item(const char* type, const QString& address, const char* id = "item-1", const char* title = "Open Skies") {
    MediaInfo m;
    m.remoteFileName = address;
    m.setFileExtension(".streaming");
    m.streamtype = type;
    m.mediaID = id;
    m.mediaTitle = title;
    return m;
  }
  // Plays the item as a click in the guide does, and waits until the flow rests.
  void choose(const MediaInfo& m) {
    flow.play(m);
    settle();
  }
  // Answers every request held so far and those the answers lead to, until the flow rests.
  void releaseAll() {
    // Each poll releases the requests held so far, so answers that lead to new requests are
    // released on later polls. Unlike settle, a bookmark question does not end the wait.
    waitUntil([&] {
      services.release();
      const Step s = flow.step();
      return s == Step::Idle || s == Step::ConfirmingRental || s == Step::AskingResume;
    }, 5000);
  }
  // Until the flow rests: done, or waiting for the subscriber.
  void settle() {
    // Waits up to five seconds for a step where the flow is done or waits on the subscriber. The
    // result of waitUntil is not checked here.
    waitUntil([&] {
      const Step s = flow.step();
      return s == Step::Idle || s == Step::ConfirmingRental || s == Step::AskingResume || s == Step::AskingBookmark;
    }, 5000);
  }

  QTemporaryDir dir;
  Quorvex engine;
  // Members are built in order: the queue needs the engine and the FlowRig members, and the
  // selection needs the queue.
  DownloadQueue queue{engine, props, panel, rig.messages, {}};
  GuideSelection selection{panel, flow, queue, props};
};

TEST_F(PlayFlowTest, ALookAtAnotherItemWhileAnAnswerIsAwaitedChangesNothingOfThePlay) {
  // Answers are keyed by page and query: the subscription check (charge=0), the charge (charge=1)
  // and the title's feed (charge=2).
  services.answers["ppvXml20090201.aspx?charge=0"] = subscribed("0");
  services.answers["ppvXml20090201.aspx?charge=1"] = subscribed("2");
  services.answers["ppvXml20090201.aspx?charge=2"] = feed({"rvs://h/movie_1"});
  services.answers["pcPlayerChannels.aspx"] = feed({"rvs://h/news"});
  services.answers["iptvhits.aspx"] = "<hit><result>OK</result></hit>";
  MediaInfo ppv = item("vod", "rvs://h/movie_1", "vod-ppv", "The Heist");
  ppv.tokens = 5;
  ppv.priceFormatted = "$4.99";
  // A title to download: a click on it only shows its buttons, it plays nothing.
  MediaInfo download;
  download.remoteFileName = "free_film";
  download.setFileExtension(".mp4");
  download.mediaID = "dl-free";
  download.mediaTitle = "Free Film";

  // The subscription check: the rental dialog asks about the clicked title, which is the one charged.
  services.hold = true;
  selection.select(ppv);
  ASSERT_EQ(flow.step(), Step::CheckingSubscription);
  selection.select(download);
  releaseAll();
  ASSERT_EQ(dialogs.rentals.size(), 1u);
  EXPECT_EQ(dialogs.rentals[0].title, "The Heist");
  EXPECT_EQ(dialogs.rentals[0].cost, "Rental Cost: $4.99 (5 points) ");
  // The second request is the charge, and it names the clicked title, not the later selection.
  ASSERT_EQ(services.keys().count("ppvXml20090201.aspx?charge=1"), 1);
  EXPECT_EQ(services.requests.at(1).form.queryItemValue("medialibraryid"), "vod-ppv");
  EXPECT_EQ(rig.lastUrl(), "rvs://h/movie_1");
  EXPECT_EQ(rig.bar.title(), "The Heist");

  // A broken on-demand stream comes back where it was, whatever the guide shows.
  rig.notify(winmsg::WM_VIEWER_ACTIVE, 1);
  rig.notify(winmsg::WM_VIEWER_POSITION, 300);
  selection.select(download);
  rig.notify(winmsg::WM_VIEWER_STREAM_ENDED, 0);
  ASSERT_TRUE(waitUntil([&] { return rig.process.starts.size() == 2; }, 5000));
  EXPECT_EQ(rig.lastStart(), "300");

  // The feed fetch: the channel keeps its own name and gets no transport buttons; it stays the
  // live channel that the channel keys step from.
  selection.select(item("iptv", "rvs://h/guide-address", "ch-news", "Kelvo News"));
  ASSERT_EQ(flow.step(), Step::FetchingFeed);
  selection.select(download);
  releaseAll();
  EXPECT_EQ(rig.lastUrl(), "rvs://h/news");
  EXPECT_EQ(rig.bar.title(), "Kelvo News");
  EXPECT_FALSE(rig.bar.buttonsVisible());
  // The channel counts as live and is the programme, so the channel keys step from it.
  EXPECT_TRUE(rig.core.snapshot().liveChannel);
  EXPECT_EQ(rig.core.snapshot().programme.mediaID, "ch-news");
}

TEST_F(PlayFlowTest, WhatPlaysIsReconnectedToItsOwnAddressUntilTheNextProgrammeIsCommitted) {
  services.answers["pcPlayerChannels.aspx"] = feed({"rvs://h/news"});
  services.answers["iptvhits.aspx"] = "<hit><result>OK</result></hit>";
  services.answers["ppvXml20090201.aspx?charge=0"] = subscribed("0");
  services.answers["ppvXml20090201.aspx?charge=1"] = subscribed("2");
  services.answers["ppvXml20090201.aspx?charge=2"] = feed({"rvs://h/movie_1"});
  choose(item("iptv", "rvs://h/guide-news", "ch-news", "Kelvo News"));
  ASSERT_EQ(rig.lastUrl(), "rvs://h/news");
  rig.notify(winmsg::WM_VIEWER_ACTIVE, 1);
  MediaInfo ppv = item("vod", "rvs://h/guide-movie", "vod-ppv", "The Heist");
  ppv.tokens = 5;
  ppv.priceFormatted = "$4.99";

  // The channel's stream breaks while the next choice waits: it comes back as the channel it is.
  dialogs.hold = true;
  struct Wait {
    const char* what;
    std::function<void()> choose;
    Step step;
  } waits[] = {
      {"the rental question", [&] { choose(ppv); }, Step::ConfirmingRental},
      {"the feed of another channel", [&] {
         services.hold = true;
         flow.play(item("iptv", "rvs://h/guide-sports", "ch-sports", "Kelvo Sports"));
       }, Step::FetchingFeed},
  };
  // For each wait, the stream breaks while the choice is pending. It restarts on the news server,
  // and the programme stays ch-news. abandon then drops the pending choice, and services are
  // answered again.
  for (const Wait& w : waits) {
    const size_t starts = rig.process.starts.size();
    w.choose();
    ASSERT_EQ(flow.step(), w.step) << w.what;
    rig.notify(winmsg::WM_VIEWER_STREAM_ENDED, 0);
    ASSERT_TRUE(waitUntil([&] { return rig.process.starts.size() > starts; }, 5000)) << w.what;
    EXPECT_EQ(rig.lastUrl(), "rvs://h/news") << w.what;
    EXPECT_EQ(rig.core.snapshot().programme.mediaID, "ch-news") << w.what;
    rig.notify(winmsg::WM_VIEWER_ACTIVE, 1);
    flow.abandon();
    services.hold = false;
  }

  // Once the title is charged and its feed is in, it is what plays, and a reconnect brings it back.
  dialogs.hold = false;
  // With the dialog answered, the title is charged and its feed is played. A later break restarts
  // the movie, which is now the committed programme.
  choose(ppv);
  releaseAll();
  ASSERT_EQ(rig.lastUrl(), "rvs://h/movie_1");
  rig.notify(winmsg::WM_VIEWER_ACTIVE, 1);
  rig.notify(winmsg::WM_VIEWER_STREAM_ENDED, 0);
  ASSERT_TRUE(waitUntil([&] { return rig.process.starts.size() >= 4; }, 5000));
  EXPECT_EQ(rig.lastUrl(), "rvs://h/movie_1");
  EXPECT_EQ(rig.core.snapshot().programme.mediaID, "vod-ppv");
}

TEST_F(PlayFlowTest, ALiveChannelReportsAHitThenPlaysTheFeedsFirstServer) {
  services.answers["pcPlayerChannels.aspx"] = feed({"rvs://h:7139/news", "rvs://h:7139/news_low"});
  services.answers["iptvhits.aspx"] = "<hit><result>OK</result></hit>";
  choose(item("iptv", "rvs://h:7139/guide-address", "ch-news", "Kelvo News"));
  // The hit is reported before the channel feed is asked for.
  EXPECT_EQ(services.keys(), QStringList({"iptvhits.aspx", "pcPlayerChannels.aspx"}));
  const QUrlQuery hit = services.requests.at(0).form;
  EXPECT_EQ(hit.queryItemValue("ispID"), "demo");
  EXPECT_EQ(hit.queryItemValue("userName"), "alice");
  EXPECT_EQ(hit.queryItemValue("iptvID"), "ch-news");
  const QUrlQuery channel = services.requests.at(1).form;
  // The channel request sends the distributor as userID and the user id as sID.
  EXPECT_EQ(channel.queryItemValue("userID"), "demo");
  EXPECT_EQ(channel.queryItemValue("sID"), "alice");
  EXPECT_EQ(channel.queryItemValue("channelid"), "ch-news");
  EXPECT_EQ(rig.lastUrl(), "rvs://h:7139/news");
  // Both servers form the ladder. It is not adaptive, because the list is rvsServers; an
  // adaptiveServers list gives an adaptive ladder in the encrypted-address test.
  EXPECT_EQ(rig.state.ladder.servers.size(), 2);
  EXPECT_FALSE(rig.state.ladder.adaptive);
  EXPECT_FALSE(rig.guide.visible);
  EXPECT_TRUE(rig.bar.barVisible());
  EXPECT_FALSE(rig.bar.buttonsVisible());  // channels get no transport buttons
  EXPECT_FALSE(rig.bar.timesVisible());
  EXPECT_EQ(rig.bar.title(), "Kelvo News");
  EXPECT_TRUE(dialogs.rentals.empty());
  // A hit is reported for every start, also of the same channel again.
  choose(item("iptv", "rvs://h:7139/guide-address", "ch-news", "Kelvo News"));
  EXPECT_EQ(services.keys().count("iptvhits.aspx"), 2);
  EXPECT_TRUE(dialogs.resumes.isEmpty());  // channels are never resumed
}

TEST_F(PlayFlowTest, AnIncludedTitlePlaysWithoutRentalOrCharge) {
  // Both "1" and "2" skip the rental: only the check and the feed are asked for, and the title
  // plays with its transport buttons and times.
  for (const char* answer : {"1", "2"}) {
    services.requests.clear();
    services.answers["ppvXml20090201.aspx?charge=0"] = subscribed(answer);
    services.answers["ppvXml20090201.aspx?charge=2"] = feed({"rvs://h/movie_2"});
    rig.core.stop();  // another title played last
    choose(item("vod", "rvs://h/movie_2", "vod-free"));
    EXPECT_EQ(services.keys(), QStringList({"ppvXml20090201.aspx?charge=0", "ppvXml20090201.aspx?charge=2"})) << answer;
    EXPECT_EQ(services.requests.at(0).form.queryItemValue("password"), "p&ss=1");  // encoded, arrives whole
    EXPECT_EQ(services.requests.at(0).form.queryItemValue("medialibraryid"), "vod-free");
    EXPECT_EQ(rig.lastUrl(), "rvs://h/movie_2");
    EXPECT_TRUE(rig.bar.buttonsVisible());
    EXPECT_TRUE(rig.bar.timesVisible());
    EXPECT_TRUE(rig.bar.pauseVisible());
  }
}

TEST_F(PlayFlowTest, APayPerViewTitleAsksFirstAndIsChargedOnceOnOk) {
  services.answers["ppvXml20090201.aspx?charge=0"] = subscribed("0");
  services.answers["ppvXml20090201.aspx?charge=1"] = subscribed("2");
  services.answers["ppvXml20090201.aspx?charge=2"] = feed({"rvs://h/movie_1"});
  MediaInfo m = item("vod", "rvs://h/movie_1", "vod-ppv", "The Heist");
  m.tokens = 5;
  m.numhours = 48;
  m.priceFormatted = "$4.99";

  // The rental is cancelled. The dialog shows the cost, 48 hours as "2 Days" and the question, and
  // nothing is charged or started.
  dialogs.rentalAnswer = false;
  choose(m);
  ASSERT_EQ(dialogs.rentals.size(), 1u);
  EXPECT_EQ(dialogs.rentals[0].title, "The Heist");
  EXPECT_EQ(dialogs.rentals[0].cost, "Rental Cost: $4.99 (5 points) ");
  EXPECT_EQ(dialogs.rentals[0].period, "Rental Period: 2 Days ");
  EXPECT_EQ(dialogs.rentals[0].question, "Do you want to continue? ");
  EXPECT_EQ(services.keys(), QStringList({"ppvXml20090201.aspx?charge=0"}));  // cancelled: no charge
  EXPECT_TRUE(rig.guide.visible);
  EXPECT_TRUE(rig.process.starts.empty());

  // Now accepted: the charge is asked for once, and the movie plays.
  dialogs.rentalAnswer = true;
  choose(m);
  EXPECT_EQ(services.keys().count("ppvXml20090201.aspx?charge=1"), 1);
  EXPECT_EQ(rig.lastUrl(), "rvs://h/movie_1");
  // A title that never started after the cancel is not offered for resuming.
  EXPECT_TRUE(dialogs.resumes.isEmpty());
}

TEST_F(PlayFlowTest, AChoiceThatPlaysNothingLeavesTheResumeOfferOfWhatPlays) {
  services.answers["ppvXml20090201.aspx?charge=0"] = subscribed("1");
  services.answers["ppvXml20090201.aspx?charge=2"] = feed({"rvs://h/movie_2"});
  const MediaInfo playing = item("vod", "rvs://h/movie_2", "vod-free", "Open Skies");
  choose(playing);
  MediaInfo ppv = item("vod", "rvs://h/movie_1", "vod-ppv", "The Heist");
  ppv.tokens = 5;
  dialogs.rentalAnswer = false;
  services.answers["ppvXml20090201.aspx?charge=0"] = subscribed("0");
  // The cancelled rental leaves Open Skies playing, so choosing it again brings a resume offer,
  // counted once.
  choose(ppv);  // cancelled: Open Skies still plays
  ASSERT_EQ(dialogs.rentals.size(), 1u);
  EXPECT_EQ(rig.core.snapshot().title, "Open Skies");
  services.answers["ppvXml20090201.aspx?charge=0"] = subscribed("1");
  choose(playing);
  EXPECT_EQ(dialogs.resumes.size(), 1);
}

TEST_F(PlayFlowTest, TheRentalDialogSpeaksKorean) {
  // 25 hours read as "1 Days 1 Hour(s)". StringTable texts 300, 301 and 302 lead the three dialog
  // lines.
  StringTable::setLanguageBase(StringTable::kKoreanBase);
  services.answers["ppvXml20090201.aspx?charge=0"] = subscribed("0");
  dialogs.rentalAnswer = false;
  MediaInfo m = item("vod", "rvs://h/movie_1");
  m.tokens = 3;
  m.numhours = 25;
  m.priceFormatted = "$2.99";
  choose(m);
  ASSERT_EQ(dialogs.rentals.size(), 1u);
  EXPECT_EQ(dialogs.rentals[0].cost, StringTable::text(300) + " $2.99 (3 points) ");
  EXPECT_EQ(dialogs.rentals[0].period, StringTable::text(301) + " 1 Days 1 Hour(s) ");
  EXPECT_EQ(dialogs.rentals[0].question, StringTable::text(302) + " ");  // its own "?" is enough
}

TEST_F(PlayFlowTest, ARefusedChargeSaysNotEnoughTokensAndPlaysNothing) {
  const struct {
    const char* charged;
    int tokens;
  } cases[] = {{"0", 5}, {"-1", 5}, {"2", -1}};
  // A charge answer of "0" or "-1", or "2" for an item whose tokens are -1, gives the tokens
  // popup. The guide stays, nothing starts and the feed is never asked for.
  for (const auto& c : cases) {
    services.requests.clear();
    rig.messages.popups.clear();
    services.answers["ppvXml20090201.aspx?charge=0"] = subscribed("0");
    services.answers["ppvXml20090201.aspx?charge=1"] = subscribed(c.charged);
    MediaInfo m = item("vod", "rvs://h/movie_1");
    m.tokens = c.tokens;
    rig.guide.visible = true;
    choose(m);
    EXPECT_EQ(rig.messages.popups, QStringList({"Not enough tokens. Please purchase tokens"})) << c.charged;
    EXPECT_TRUE(rig.guide.visible);
    EXPECT_TRUE(rig.process.starts.empty());
    EXPECT_FALSE(services.keys().contains("ppvXml20090201.aspx?charge=2"));
  }
}

TEST_F(PlayFlowTest, AFreeRentalIsChargedWithoutAsking) {
  services.answers["ppvXml20090201.aspx?charge=0"] = subscribed("0");
  services.answers["ppvXml20090201.aspx?charge=1"] = subscribed("2");
  services.answers["ppvXml20090201.aspx?charge=2"] = feed({"rvs://h/movie_1"});
  // The item's tokens are left at their default, so no dialog opens and the charge is made at
  // once.
  choose(item("vod", "rvs://h/movie_1"));
  EXPECT_TRUE(dialogs.rentals.empty());
  EXPECT_EQ(services.keys().count("ppvXml20090201.aspx?charge=1"), 1);
  EXPECT_EQ(rig.lastUrl(), "rvs://h/movie_1");
}

TEST_F(PlayFlowTest, SubscriptionAnswersThatEndTheAttempt) {
  // Check answers of "-1" and "3", and a document without isSubscribed, end the attempt after that
  // single request.
  for (const char* answer : {"-1", "3", "<missing>"}) {
    services.requests.clear();
    services.answers["ppvXml20090201.aspx?charge=0"] =
        QString(answer) == "<missing>" ? QStringLiteral("<ppv></ppv>") : subscribed(answer);
    choose(item("vod", "rvs://h/movie_1"));
    EXPECT_EQ(services.keys(), QStringList({"ppvXml20090201.aspx?charge=0"})) << answer;
    EXPECT_TRUE(rig.process.starts.empty()) << answer;
  }
  // A stream type the shell does not know is not asked about and not played.
  services.requests.clear();
  choose(item("radio", "rvs://h/x"));
  EXPECT_TRUE(services.requests.empty());
  EXPECT_TRUE(rig.process.starts.empty());
}

// An http address goes to the local player with no web request. The full-screen button shows, and
// the bar and the guide are hidden.
TEST_F(PlayFlowTest, WebStreamsPlayInTheLocalPlayerWithoutAnyRequest) {
  for (const char* type : {"vod", "iptv"}) {
    choose(item(type, "http://127.0.0.1:9/stream.mp4"));
    EXPECT_TRUE(services.requests.empty()) << type;
    EXPECT_EQ(control.URL(), "http://127.0.0.1:9/stream.mp4") << type;
    ASSERT_TRUE(local.currentPlayingMedia().has_value());
    EXPECT_EQ(local.currentPlayingMedia()->streamtype, type);
    EXPECT_TRUE(rig.window.fullScreenButton);
    EXPECT_FALSE(rig.bar.barVisible());
    EXPECT_FALSE(rig.guide.visible);
  }
}

TEST_F(PlayFlowTest, EncryptedAddressesAreDecryptedAndUnreadableOnesNeverPlay) {
  secureToken = "tok42";
  // The key is the default passphrase followed by the secure token.
  const QString key = QString(PlayerProperties::kDefaultAddressPassphrase) + "tok42";
  services.answers["ppvXml20090201.aspx?charge=0"] = subscribed("1");
  services.answers["ppvXml20090201.aspx?charge=2"] =
      feed({feedtest::encryptForTest("rvs://h/movie_1", key), feedtest::encryptForTest("rvs://h/movie_1_low", key)},
           "adaptiveServers");
  // Both the guide address and the adaptive feed's servers are encrypted. The decrypted ladder
  // keeps the feed's order and is adaptive.
  choose(item("vod", feedtest::encryptForTest("rvs://h/guide-side", key)));
  EXPECT_EQ(rig.lastUrl(), "rvs://h/movie_1");
  EXPECT_EQ(rig.state.ladder.servers, QStringList({"rvs://h/movie_1", "rvs://h/movie_1_low"}));
  EXPECT_TRUE(rig.state.ladder.adaptive);

  const QString undecryptable[] = {
      "0123456789ABCDEF0123",                                   // not whole blocks
      "zz not hex at all",                                      // no hexadecimal
      feedtest::encryptForTest("rvs://h/x", "another key"),    // decrypts to garbage
  };
  // Each unreadable address gives the not-playable box before any web request is made, and no
  // viewer starts.
  for (const QString& address : undecryptable) {
    rig.messages.boxes.clear();
    rig.process.starts.clear();
    services.requests.clear();
    rig.core.stop();  // another title played last
    choose(item("vod", address));
    EXPECT_EQ(rig.messages.boxes, QStringList({PlayFlow::notPlayableText()})) << address.toStdString();
    EXPECT_TRUE(rig.process.starts.empty()) << address.toStdString();
    EXPECT_TRUE(services.requests.empty()) << address.toStdString();
  }
}

TEST_F(PlayFlowTest, AFeedWithoutServersShowsPpvErrorAndTheAnswerAsPlainShortText) {
  services.answers["ppvXml20090201.aspx?charge=0"] = subscribed("1");
  const QString answer = "<ppv><isSubscribed>-1</isSubscribed><message><b>Not rented</b>" + QString(1000, 'x') +
                         "</message></ppv>";
  services.answers["ppvXml20090201.aspx?charge=2"] = answer;
  // The feed has no servers. The flow shows a "ppv error" box, then the raw answer cut to
  // kRawAnswerChars with "..." added, since 1000 x's make it longer than that.
  choose(item("vod", "rvs://h/movie_1"));
  ASSERT_EQ(rig.messages.boxes.size(), 2);
  EXPECT_EQ(rig.messages.boxes.at(0), "ppv error");
  EXPECT_EQ(rig.messages.boxes.at(1), answer.left(PlayFlow::kRawAnswerChars) + "...");
  EXPECT_TRUE(rig.process.starts.empty());
  EXPECT_TRUE(rig.guide.visible);
}

// With the service unreachable, both vod and iptv end with the popup, the flow back at Idle, the
// guide shown and the busy text cleared.
TEST_F(PlayFlowTest, AnUnreachableServiceEndsTheAttemptWithAClearMessage) {
  services.unreachable = true;
  for (const char* type : {"vod", "iptv"}) {
    rig.messages.popups.clear();
    rig.guide.visible = true;
    choose(item(type, "rvs://h/movie_1"));
    EXPECT_EQ(rig.messages.popups, QStringList({PlayFlow::unreachableText()})) << type;
    EXPECT_TRUE(rig.process.starts.empty()) << type;
    EXPECT_TRUE(rig.guide.visible) << type;
    EXPECT_EQ(flow.step(), Step::Idle);
    EXPECT_TRUE(panel.busyText().isEmpty());
  }
}

TEST_F(PlayFlowTest, TheSameTitleAgainAsksToResume) {
  services.answers["ppvXml20090201.aspx?charge=0"] = subscribed("1");
  services.answers["ppvXml20090201.aspx?charge=2"] = feed({"rvs://h/movie_1"});
  const MediaInfo m = item("vod", "rvs://h/movie_1");
  // The first play offers no resume. The viewer then reports position 75, so choosing the same
  // title again asks and starts at 75.
  choose(m);
  EXPECT_TRUE(dialogs.resumes.isEmpty());
  rig.viewer.setCurrentPosition(75);

  dialogs.resumeAnswer = true;
  choose(m);
  EXPECT_EQ(dialogs.resumes, QStringList({"Do you want to resume where you left off?"}));
  EXPECT_EQ(rig.lastStart(), "75");

  // No starts from the beginning, also when the title was paused.
  rig.viewer.setDuration(1800);
  rig.viewer.setCurrentPosition(90);
  rig.viewer.pausePlaying();
  dialogs.resumeAnswer = false;
  choose(m);
  EXPECT_EQ(rig.process.lastArguments().size(), 3);
  EXPECT_EQ(rig.lastUrl(), "rvs://h/movie_1");
}

TEST_F(PlayFlowTest, ALoopingChannelFileIsMarked) {
  services.answers["pcPlayerChannels.aspx"] = feed({"rvs://h/classic_mp4"});
  // The feed server classic_mp4 is flagged as a playlist with no times shown; news is not.
  choose(item("iptv", "rvs://h/classic_mp4"));
  EXPECT_TRUE(rig.state.playlist);
  EXPECT_FALSE(rig.bar.timesVisible());
  services.answers["pcPlayerChannels.aspx"] = feed({"rvs://h/news"});
  choose(item("iptv", "rvs://h/news"));
  EXPECT_FALSE(rig.state.playlist);
}

// The length of a looping file is learnt from its first viewer, which is then restarted at the time of
// day; coming back to the channel, the one viewer starts there at once, unless the file's length
// changed meanwhile.
TEST_F(PlayFlowTest, BackToALoopingChannelFileItsOneViewerStartsAtTheTimeOfDay) {
  rig.handler.setClock([] { return QTime(10, 30, 15); });  // 37815 s since midnight
  const MediaInfo loop = item("iptv", "rvs://h/classic_mp4");
  const auto visit = [&](const MediaInfo& m) {
    services.answers["pcPlayerChannels.aspx"] = feed({m.remoteFileName});
    const std::size_t before = rig.process.starts.size();
    choose(m);
    return rig.process.starts.size() - before;
  };
  // First visit: the length is unknown, so the viewer starts at the beginning. The reported 3600 s
  // restarts it at 37815 % 3600 = 1815.
  ASSERT_EQ(visit(loop), 1u);
  EXPECT_EQ(rig.process.lastArguments().size(), 3);  // from the beginning: the length is not known yet
  rig.notify(winmsg::WM_VIEWER_DURATION, 3600);
  EXPECT_EQ(rig.lastStart(), "1815");

  const struct {
    qint64 reported;  // the length the new viewer reports
    std::size_t starts;
  } cases[] = {{3600, 1}, {1800, 2}};
  // Back on the loop, the one viewer starts at once at 1815, from the length learnt last. If it
  // reports 3600 again, nothing more starts. If it reports 1800, it is restarted at 37815 % 1800 =
  // 15, which makes two starts.
  for (const auto& c : cases) {
    visit(item("iptv", "rvs://h/news"));
    const std::size_t before = rig.process.starts.size();
    visit(loop);
    EXPECT_EQ(rig.lastUrl(), "rvs://h/classic_mp4");
    EXPECT_EQ(rig.lastStart(), "1815") << c.reported;  // the length learnt last
    rig.notify(winmsg::WM_VIEWER_DURATION, c.reported);
    EXPECT_EQ(rig.process.starts.size() - before, c.starts) << c.reported;
    EXPECT_EQ(rig.lastStart(), QString::number(37815 % c.reported)) << c.reported;
  }
}

TEST_F(PlayFlowTest, OneChoiceAtATime) {
  services.answers["ppvXml20090201.aspx?charge=0"] = subscribed("0");
  services.answers["ppvXml20090201.aspx?charge=1"] = subscribed("2");
  services.answers["ppvXml20090201.aspx?charge=2"] = feed({"rvs://h/movie_1"});
  services.answers["pcPlayerChannels.aspx"] = feed({"rvs://h/news"});
  MediaInfo ppv = item("vod", "rvs://h/movie_1", "vod-ppv", "The Heist");
  ppv.tokens = 5;
  // The rental dialog is held open, so the flow stays in ConfirmingRental and holds the choice.
  dialogs.hold = true;
  choose(ppv);
  ASSERT_EQ(flow.step(), Step::ConfirmingRental);
  // A click in the guide while the dialog waits changes nothing.
  EXPECT_TRUE(flow.holdsTheChoice());
  flow.play(item("iptv", "rvs://h/news", "ch-news", "Kelvo News"));
  EXPECT_EQ(flow.step(), Step::ConfirmingRental);
  // The held dialog is answered, and the flow goes on with the rental title, not the ignored
  // channel.
  dialogs.answer();
  settle();
  EXPECT_EQ(rig.lastUrl(), "rvs://h/movie_1");

  // While only a web answer is awaited, a new choice takes over and the old answer is dropped.
  dialogs.hold = false;
  services.hold = true;
  rig.process.starts.clear();
  rig.core.stop();  // another title played last
  services.answers["ppvXml20090201.aspx?charge=0"] = subscribed("1");
  // Only a web answer is pending now. The channel choice replaces Open Skies and its subscription
  // answer is dropped, so the single start is the news server.
  flow.play(item("vod", "rvs://h/movie_1", "vod-free", "Open Skies"));
  EXPECT_EQ(flow.step(), Step::CheckingSubscription);
  EXPECT_EQ(panel.busyText(), "Please wait...");
  flow.play(item("iptv", "rvs://h/news", "ch-news", "Kelvo News"));
  services.release();
  settle();
  ASSERT_EQ(rig.process.starts.size(), 1u);
  EXPECT_EQ(rig.lastUrl(), "rvs://h/news");
}

TEST_F(PlayFlowTest, ADownloadedFileResumesFromItsBookmarkWhenAsked) {
  MediaInfo m;
  m.remoteFileName = "clip_small";
  m.setFileExtension(".mp4");
  m.mediaTitle = "Short Film";
  const QString file = dir.filePath("clip_small.mp4");
  QFile(file).open(QIODevice::WriteOnly);
  // Without a bookmark it just plays.
  choose(m);
  EXPECT_EQ(control.URL(), file);
  EXPECT_EQ(panel.status(), "Now Playing");
  EXPECT_TRUE(rig.messages.questions.isEmpty());

  // A bookmark "42" beside the file makes the flow ask, with Yes as the default. After the local
  // player is unloaded, the file plays again under its own title and the guide hides.
  QFile pos(file + ".pos");
  ASSERT_TRUE(pos.open(QIODevice::WriteOnly));
  pos.write("42\r\n");
  pos.close();
  local.unloadContent();
  rig.messages.yesNoAnswer = true;
  choose(m);
  EXPECT_EQ(rig.messages.questions, QStringList({"Do you want to play the video from where you left off?"}));
  EXPECT_TRUE(rig.messages.lastDefaultYes);
  EXPECT_EQ(control.URL(), file);
  ASSERT_TRUE(local.currentPlayingMedia().has_value());
  EXPECT_EQ(local.currentPlayingMedia()->mediaTitle, "Short Film");
  EXPECT_FALSE(rig.guide.visible);
}

TEST_F(PlayFlowTest, EveryUnusableWebAnswerEndsWithItsMessageAndTheNextClickPlays) {
  // Helpers for a reply with a body, a reply that never answers, and the message a failed outcome
  // maps to.
  auto answer = [](QByteArray body) {
    FakeWebReply r;
    r.body = std::move(body);
    return r;
  };
  FakeWebReply silence;
  silence.silent = true;
  auto outcome = [](WebAnswer::Outcome o) {
    WebAnswer a;
    a.outcome = o;
    return webAnswerMessage(a);
  };
  const struct {
    const char* name;
    FakeWebReply reply;
    QString message;
  } cases[] = {
      {"broken XML", answer(QByteArray("<feed><isSubscribed>1<rvsServers><rvsUrl>\x01\x02\x1b[2J\x7f\x00\x03", 50)),
       PlayFlow::notPlayableText()},
      {"address not hex", answer(feed({QString(64, 'z')}).toUtf8()), PlayFlow::notPlayableText()},
      {"empty server list", answer("<feed><rvsServers></rvsServers></feed>"), "ppv error"},
      {"a body of 30 MB", answer(QByteArray(30 * 1024 * 1024, '<')), outcome(WebAnswer::Outcome::TooLarge)},
      {"silence", silence, outcome(WebAnswer::Outcome::TimedOut)},
  };
  const MediaInfo channel = item("iptv", "rvs://h/guide-address", "ch-news", "Kelvo News");
  // Each case runs on the network path with a bad and a good local server. The prefix is read by
  // reference, so setting it to the good server moves the next request there.
  for (const auto& c : cases) {
    FakeWebService bad(c.reply);
    FakeWebService good(answer(feed({"rvs://h:7139/news"}).toUtf8()));
    QString prefix = bad.url();
    NetworkWebServices network([&] { return prefix; });
    network.setTimeouts(2000, 10000);  // the silence is told sooner than in the program
    webfunction networkHits{network};
    // A flow of its own over that network, sharing the rig's core, viewer, bar, dialogs and guide
    // with the fixture.
    PlayFlow f{{rig.core, props, [](const QString&) { return QStringLiteral("0"); }, network, networkHits, local,
                rig.bar, panel, dialogs, rig.messages, rig.guide, rig.window}};
    rig.messages.popups.clear();
    rig.messages.boxes.clear();
    rig.process.starts.clear();
    rig.guide.visible = false;
    f.play(channel);
    ASSERT_TRUE(waitUntil([&] { return f.step() == Step::Idle; }, 10000)) << c.name;
    // The first popup, or failing that the first box, carries the case's message.
    EXPECT_EQ((rig.messages.popups + rig.messages.boxes).value(0), c.message) << c.name;
    EXPECT_TRUE(rig.process.starts.empty()) << c.name;
    EXPECT_TRUE(rig.guide.visible) << c.name;
    // Nothing is taken as playing, so nothing stands in the way of the next click.
    EXPECT_TRUE(rig.core.snapshot().title.isEmpty()) << c.name;
    EXPECT_TRUE(rig.core.snapshot().programme.mediaID.isEmpty()) << c.name;
    EXPECT_TRUE(panel.busyText().isEmpty()) << c.name;

    // The same channel through the good server now plays and becomes the programme. Stopping the
    // core clears it for the next case.
    prefix = good.url();
    f.play(channel);
    ASSERT_TRUE(waitUntil([&] { return f.step() == Step::Idle; }, 10000)) << c.name;
    EXPECT_EQ(rig.lastUrl(), "rvs://h:7139/news") << c.name;
    EXPECT_EQ(rig.viewer.PlayerCurrentStatus(), h264Player::Status::Playing) << c.name;
    EXPECT_EQ(rig.core.snapshot().programme.mediaID, "ch-news") << c.name;
    rig.core.stop();
  }
}
