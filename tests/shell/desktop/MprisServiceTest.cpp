// The media player service driven over a private bus by a client, as media keys and widgets drive it.
#include "shell/desktop/MprisService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QObject>

#include <memory>
#include <vector>

#include "shell/desktop/DesktopEntry.h"
#include "tests/shell/desktop/support/BusCalls.h"
#include "tests/shell/desktop/support/FakeDesktopPlayback.h"
#include "tests/shell/desktop/support/PlayerSignals.h"
#include "tests/shell/desktop/support/PrivateSessionBus.h"
#include "tests/shell/session/QtTestSupport.h"

using kelvotest::getProperty;
using State = DesktopPlayback::State;

namespace {

// Short names for the service's own constants, so every call below addresses exactly what the
// service publishes.
const QString kName = MprisService::kServiceName;
const QString kPath = MprisService::kObjectPath;
const QString kRoot = MprisService::kRootInterface;
const QString kPlayer = MprisService::kPlayerInterface;

// Takes the track id's object path from the metadata. A metadata map without "mpris:trackid"
// yields an empty path.
QString trackOf(const QVariantMap& metadata) { return metadata.value("mpris:trackid").value<QDBusObjectPath>().path(); }

}  // namespace

// The service and the client sit on separate connections of one private bus. Every call and
// property read therefore goes through the bus, as a desktop widget's would.
class MprisServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::coreApp();
    ASSERT_TRUE(bus_.ok()) << bus_.error().toStdString();
    player_ = bus_.connect("player");
    client_ = bus_.connect("client");
    ASSERT_TRUE(player_.isConnected() && client_.isConnected());
    service_ = std::make_unique<MprisService>(&playback_, player_);
    // Publishing the object happens at once, but the bus name is taken asynchronously, hence the
    // wait. The first instance on the bus gets the well-known name itself.
    ASSERT_TRUE(service_->isPublished());
    ASSERT_TRUE(kelvotest::waitUntil([&] { return !service_->busName().isEmpty(); }));
    ASSERT_EQ(service_->busName(), kName);
  }

  // Reads one property of the player interface as the client sees it, after a full round trip over
  // the bus.
  QVariant player(const QString& property) { return getProperty(client_, kName, kPath, kPlayer, property); }

  QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args = {}) {
    return kelvotest::callMethod(client_, kName, kPath, interface, method, args);
  }

  // Sends the method, then Raise: actions run in the order they came, so once "raise" is recorded
  // whatever the method was going to do has been done.
  QStringList callsAfter(const QString& method, const QVariantList& args = {}) {
    playback_.calls.clear();
    // Even a method the playback's state rejects must answer with a reply, not an error. An empty
    // calls list therefore means the method was ignored, not that it failed.
    EXPECT_EQ(call(kPlayer, method, args).type(), QDBusMessage::ReplyMessage) << method.toStdString();
    EXPECT_EQ(call(kRoot, "Raise").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(kelvotest::waitUntil([&] { return playback_.calls.contains("raise"); }));
    QStringList calls = playback_.calls;
    // Without "raise", the list holds only the method's own effects.
    calls.removeAll("raise");
    return calls;
  }

  kelvotest::PrivateSessionBus bus_;
  QDBusConnection player_{QString()};
  QDBusConnection client_{QString()};
  FakeDesktopPlayback playback_;
  std::unique_ptr<MprisService> service_;
};

// The root interface describes the application, and the player interface starts from nothing
// loaded.
TEST_F(MprisServiceTest, NamesItselfAndOffersNoTrackListOrUris) {
  const QVariantMap root = kelvotest::getAllProperties(client_, kName, kPath, kRoot);
  EXPECT_EQ(root.value("Identity"), "Kelvo Player");
  EXPECT_EQ(root.value("DesktopEntry"), DesktopEntry::kId);
  EXPECT_EQ(root.value("HasTrackList"), false);
  EXPECT_EQ(root.value("CanQuit"), true);
  EXPECT_EQ(root.value("CanRaise"), true);
  EXPECT_TRUE(root.contains("SupportedUriSchemes"));
  EXPECT_TRUE(root.value("SupportedUriSchemes").toStringList().isEmpty());
  EXPECT_TRUE(root.value("SupportedMimeTypes").toStringList().isEmpty());

  const QVariantMap p = kelvotest::getAllProperties(client_, kName, kPath, kPlayer);
  // With nothing loaded the status reads Stopped, nothing can be played or sought, and the
  // metadata holds nothing but the kNoTrack id.
  EXPECT_EQ(p.value("PlaybackStatus"), "Stopped");
  EXPECT_EQ(p.value("CanPlay"), false);
  EXPECT_EQ(p.value("CanSeek"), false);
  EXPECT_EQ(p.value("CanControl"), true);
  EXPECT_EQ(p.value("Rate"), 1.0);
  EXPECT_EQ(trackOf(p.value("Metadata").toMap()), MprisPlayerState::kNoTrack);
  EXPECT_EQ(p.value("Metadata").toMap().size(), 1) << "nothing but the track id";

  EXPECT_EQ(call(kRoot, "Quit").type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(kelvotest::waitUntil([&] { return playback_.calls.contains("quit"); }));
}

TEST_F(MprisServiceTest, TransportCallsMoveThePlaybackOnlyWhereItsStateAllows) {
  // One transport call from a given state, with the calls it is expected to make on the playback
  // and the PlaybackStatus read afterwards.
  struct Case {
    State from;
    bool channels;  // a live channel with neighbours both ways
    const char* method;
    QVariantList args;
    QStringList calls;
    const char* status;
  };
  // Idle reports "Stopped" and ignores every call. Play while already Playing sends nothing. Next
  // and Previous pass only when neighbours exist. Seek is ignored while seeking is not offered.
  const std::vector<Case> cases = {
      {State::Playing, false, "PlayPause", {}, {"playPause"}, "Paused"},
      {State::Paused, false, "PlayPause", {}, {"playPause"}, "Playing"},
      {State::Stopped, false, "PlayPause", {}, {"playPause"}, "Playing"},
      {State::Idle, false, "PlayPause", {}, {}, "Stopped"},
      {State::Paused, false, "Play", {}, {"play"}, "Playing"},
      {State::Stopped, false, "Play", {}, {"play"}, "Playing"},
      {State::Playing, false, "Play", {}, {}, "Playing"},
      {State::Idle, false, "Play", {}, {}, "Stopped"},
      {State::Playing, false, "Pause", {}, {"pause"}, "Paused"},
      {State::Stopped, false, "Pause", {}, {}, "Stopped"},
      {State::Playing, false, "Stop", {}, {"stop"}, "Stopped"},
      {State::Paused, false, "Stop", {}, {"stop"}, "Stopped"},
      {State::Idle, false, "Stop", {}, {}, "Stopped"},
      {State::Playing, true, "Next", {}, {"next"}, "Playing"},
      {State::Playing, true, "Previous", {}, {"previous"}, "Playing"},
      {State::Playing, false, "Next", {}, {}, "Playing"},
      {State::Playing, false, "Previous", {}, {}, "Playing"},
      {State::Playing, false, "Seek", {qlonglong(10000000)}, {}, "Playing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " from state " << int(c.from));
    // Set before load, so the state that load publishes already carries the neighbour flags.
    playback_.setChannelNeighbours(c.channels, c.channels);
    playback_.load("Channel 7", 0, c.from);
    // Going to the next channel needs both a neighbour and something loaded.
    EXPECT_EQ(player("CanGoNext"), c.channels && c.from != State::Idle);
    EXPECT_EQ(callsAfter(c.method, c.args), c.calls);
    EXPECT_EQ(player("PlaybackStatus"), c.status);
  }
}

// A live channel kept for timeshift: the desktop may seek within what is kept, by an offset or to a
// position of the current track; another track's position or one beyond the length is ignored.
TEST_F(MprisServiceTest, SeekingIsOfferedOnlyWhileThePlaybackAllowsIt) {
  // 60000 ms of playback is kept, but until seeking is offered, CanSeek is false and a Seek passes
  // nothing on.
  playback_.load("Channel 7", 60000, State::Playing);
  EXPECT_EQ(player("CanSeek"), false);
  EXPECT_EQ(callsAfter("Seek", {qlonglong(-10000000)}), QStringList());
  playback_.offerSeeking(true);
  EXPECT_EQ(player("CanSeek"), true);
  // Positions are milliseconds on the playback side and microseconds on the bus: 50000 ms reads as
  // 50000000.
  playback_.setPositionMs(50000);
  EXPECT_EQ(player("Position"), qlonglong(50000000));
  // A Seek of -10000000 µs becomes seekBy -10000 ms.
  EXPECT_EQ(callsAfter("Seek", {qlonglong(-10000000)}), QStringList{"seekBy -10000"});
  const QVariant track = player("Metadata").toMap().value("mpris:trackid");
  ASSERT_TRUE(track.isValid());
  // SetPosition is absolute but is passed on as a relative move: 20000000 µs is 20000 ms, and from
  // 50000 ms that is seekBy -30000.
  EXPECT_EQ(callsAfter("SetPosition", {track, qlonglong(20000000)}), QStringList{"seekBy -30000"});
  // 90000000 µs is 90000 ms, past the 60000 ms length, so it is dropped.
  EXPECT_EQ(callsAfter("SetPosition", {track, qlonglong(90000000)}), QStringList()) << "beyond the length";
  EXPECT_EQ(callsAfter("SetPosition", {QVariant::fromValue(QDBusObjectPath("/org/kelvo/other")), qlonglong(1000000)}),
            QStringList())
      << "another track";
}

TEST_F(MprisServiceTest, MetadataCarriesTitleLengthAndATrackIdPerTitle) {
  // A length of 0 is live, so the metadata has no "mpris:length".
  playback_.load("Evening News", 0);  // live: no length
  QVariantMap live = player("Metadata").toMap();
  EXPECT_EQ(live.value("xesam:title"), "Evening News");
  EXPECT_FALSE(live.contains("mpris:length"));
  ASSERT_TRUE(live.value("mpris:trackid").canConvert<QDBusObjectPath>());
  const QString liveTrack = live.value("mpris:trackid").value<QDBusObjectPath>().path();
  // Track ids must not fall under the /org/mpris path.
  EXPECT_FALSE(liveTrack.startsWith("/org/mpris"));

  playback_.load("The Long Film", 5400000);
  playback_.setPositionMs(61500);
  QVariantMap film = player("Metadata").toMap();
  EXPECT_EQ(film.value("xesam:title"), "The Long Film");
  // The 5400000 ms length becomes 5400000000 µs.
  EXPECT_EQ(film.value("mpris:length").toLongLong(), 5400000000LL);
  EXPECT_NE(film.value("mpris:trackid").value<QDBusObjectPath>().path(), liveTrack);
  EXPECT_EQ(player("Position").toLongLong(), 61500000LL);

  // Pausing keeps the track; the length learnt later does too.
  const QString filmTrack = film.value("mpris:trackid").value<QDBusObjectPath>().path();
  playback_.setState(State::Paused);
  EXPECT_EQ(player("Metadata").toMap().value("mpris:trackid").value<QDBusObjectPath>().path(), filmTrack);

  // Unloading reduces the metadata to the kNoTrack id alone and puts the position back at 0.
  playback_.load("", 0, State::Idle);
  EXPECT_EQ(player("Metadata").toMap(), (QVariantMap{{"mpris:trackid", QVariant::fromValue(QDBusObjectPath(MprisPlayerState::kNoTrack))}}));
  EXPECT_EQ(player("Position").toLongLong(), 0);
}

// A live channel: its name is the title until a programme on it is known, and the channel goes with
// it as album and artist; the track changes with what plays, even when the title stays the same.
TEST_F(MprisServiceTest, AChannelIsNamedAsAlbumAndArtistAndEachProgrammeIsATrack) {
  struct Case {
    const char* channel;
    const char* programme;
    QVariantMap expected;  // without the track id
  };
  // Without a programme the channel name is the title and there is no artist. With one, the
  // programme is the title and the channel is also the artist. The third case keeps the title but
  // changes the channel, so it must still be a new track.
  const std::vector<Case> cases = {
      {"Kelvo News", "", {{"xesam:title", "Kelvo News"}, {"xesam:album", "Kelvo News"}}},
      {"Kelvo News", "Evening Report",
       {{"xesam:title", "Evening Report"}, {"xesam:album", "Kelvo News"}, {"xesam:artist", QStringList{"Kelvo News"}}}},
      {"Kelvo Sport", "Evening Report",
       {{"xesam:title", "Evening Report"}, {"xesam:album", "Kelvo Sport"}, {"xesam:artist", QStringList{"Kelvo Sport"}}}},
  };
  QStringList tracks;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.channel) + " / " + c.programme);
    playback_.tune(c.channel, c.programme);
    QVariantMap m = player("Metadata").toMap();
    tracks << trackOf(m);
    m.remove("mpris:trackid");
    EXPECT_EQ(m, c.expected);
  }
  // Three cases must give three distinct track ids.
  tracks.removeDuplicates();
  EXPECT_EQ(tracks.size(), int(cases.size())) << tracks.join(' ').toStdString();
}

TEST_F(MprisServiceTest, ClientsHearOnlyWhatChanged) {
  // Records the service's PropertiesChanged and Seeked signals as the client receives them.
  kelvotest::PlayerSignals rec;
  ASSERT_TRUE(rec.listen(client_, kName));
  // The match rule reaches the bus before the first change is sent.
  kelvotest::callMethod(client_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId");

  // Loading changes many properties, but they arrive as one signal. Volume is absent because none
  // is offered.
  playback_.load("Channel 7", 0);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return rec.changes.size() == 1; }));
  const auto& first = rec.changes[0];
  EXPECT_EQ(first.interface, kPlayer);
  EXPECT_TRUE(first.invalidated.isEmpty());
  EXPECT_EQ(first.changed.value("PlaybackStatus"), "Playing");
  EXPECT_EQ(first.changed.value("Metadata").toMap().value("xesam:title"), "Channel 7");
  EXPECT_EQ(first.changed.value("CanPlay"), true);
  EXPECT_EQ(first.changed.value("CanPause"), true);
  EXPECT_FALSE(first.changed.contains("Volume"));

  // A change signal with nothing different sends nothing; otherwise the count below would be 8.
  emit playback_.changed();  // nothing new: nothing sent
  playback_.setState(State::Paused);
  playback_.offerVolume(0.5);
  // Each call flips one flag, so the two signals carry CanGoNext alone and then CanGoPrevious
  // alone.
  playback_.setChannelNeighbours(true, false);
  playback_.setChannelNeighbours(true, true);
  playback_.offerSeeking(true);
  playback_.load("", 0, State::Idle);
  // The extra pump gives any surplus signal time to arrive, so a count above 7 is caught rather
  // than missed.
  ASSERT_TRUE(kelvotest::waitUntil([&] { return rec.changes.size() >= 7; }));
  kelvotest::pump(200);
  ASSERT_EQ(rec.changes.size(), 7u);
  EXPECT_EQ(rec.changes[1].changed, (QVariantMap{{"PlaybackStatus", "Paused"}}));
  EXPECT_EQ(rec.changes[2].changed, (QVariantMap{{"Volume", 0.5}}));
  EXPECT_EQ(rec.changes[3].changed, (QVariantMap{{"CanGoNext", true}}));
  EXPECT_EQ(rec.changes[4].changed, (QVariantMap{{"CanGoPrevious", true}}));
  EXPECT_EQ(rec.changes[5].changed, (QVariantMap{{"CanSeek", true}}));
  // Unloaded: every ability goes, and the metadata says there is no track.
  const QVariantMap last = rec.changes[6].changed;
  EXPECT_EQ(last.value("PlaybackStatus"), "Stopped");
  EXPECT_EQ(trackOf(last.value("Metadata").toMap()), MprisPlayerState::kNoTrack);
  for (const char* ability : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanSeek"})
    EXPECT_EQ(last.value(ability), false) << ability;
}

// Widgets run the position on by themselves; every jump is told with where it landed, after what
// the same move changed (a title resumed at a place is first a new track).
TEST_F(MprisServiceTest, EveryJumpIsToldAsSeekedAfterWhatItChanged) {
  kelvotest::PlayerSignals rec;
  ASSERT_TRUE(rec.listen(client_, kName));
  kelvotest::callMethod(client_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId");

  // Nothing loaded means no Seeked, so the first recorded signal is the load's change.
  playback_.jump(5000);  // nothing loaded: no position to tell
  playback_.load("The Long Film", 5400000);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return rec.order.size() == 1; }));
  playback_.jump(1200000);
  playback_.setState(State::Paused);
  playback_.jump(600000);
  // -3 ms is clamped to 0, so the third Seeked reports 0.
  playback_.jump(-3);  // a landing before the start is the start
  ASSERT_TRUE(kelvotest::waitUntil([&] { return rec.seeked.size() == 3; }));
  // Each landing in milliseconds times 1000: 1200000 ms becomes 1200000000 µs.
  EXPECT_EQ(rec.seeked, (std::vector<qlonglong>{1200000000, 600000000, 0}));
  EXPECT_EQ(player("Position").toLongLong(), 0);

  // Resumed in another title: its metadata first, then where it starts.
  rec.order.clear();
  // The new title lands at 900000 ms, told as 900000000 µs.
  playback_.resumeAnother("The Short Film", 1800000, 900000);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return rec.seeked.size() == 4; }));
  // The metadata comes before Seeked, so a client applies the position to the new track rather
  // than the old one.
  EXPECT_EQ(rec.order, (QStringList{"changed", "seeked"}));
  EXPECT_EQ(rec.changes.back().changed.value("Metadata").toMap().value("xesam:title"), "The Short Film");
  EXPECT_EQ(rec.seeked.back(), 900000000);
  kelvotest::pump(200);
  // The same move must not be told as a second Seeked.
  EXPECT_EQ(rec.seeked.size(), 4u);
}

TEST_F(MprisServiceTest, VolumeSetByTheDesktopReachesThePlayerWithinRange) {
  struct Case {
    // An empty offered value means the playing player has no volume to set.
    std::optional<double> offered;
    double set;
    QStringList calls;
  };
  // Values outside 0 to 1 are clamped: 1.7 sets 1 and -0.3 sets 0.
  const std::vector<Case> cases = {
      {0.8, 0.25, {"setVolume 0.25"}},
      {0.8, 1.7, {"setVolume 1"}},
      {0.8, -0.3, {"setVolume 0"}},
      {std::nullopt, 0.25, {}},  // the playing player has no volume
  };
  playback_.load("Channel 7", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    playback_.offerVolume(c.offered);
    playback_.calls.clear();
    // A Volume write answers with a reply even when it is ignored.
    EXPECT_EQ(kelvotest::setProperty(client_, kName, kPath, kPlayer, "Volume", c.set).type(),
              QDBusMessage::ReplyMessage);
    // As in callsAfter, the Raise marks that the volume write has been handled before the calls
    // are read.
    EXPECT_EQ(call(kRoot, "Raise").type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(kelvotest::waitUntil([&] { return playback_.calls.contains("raise"); }));
    playback_.calls.removeAll("raise");
    EXPECT_EQ(playback_.calls, c.calls);
  }
  // The last case offered no volume, and then Volume reads 1.0.
  EXPECT_EQ(player("Volume"), 1.0);  // none offered: full
}

TEST_F(MprisServiceTest, ASecondInstanceTakesANameOfItsOwnAndTheFirstNameComesBackFree) {
  FakeDesktopPlayback other;
  // A second service in the same process finds the well-known name taken.
  auto second = std::make_unique<MprisService>(&other, bus_.connect("second"));
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !second->busName().isEmpty(); }));
  // The fallback name appends ".instance" and the process id to the well-known name.
  EXPECT_EQ(second->busName(), QString("%1.instance%2").arg(kName).arg(QCoreApplication::applicationPid()));
  other.load("Second", 0);
  EXPECT_EQ(getProperty(client_, second->busName(), kPath, kPlayer, "PlaybackStatus"), "Playing");
  // Each instance reports its own playback: the first still has nothing loaded.
  EXPECT_EQ(player("PlaybackStatus"), "Stopped");

  // The first goes while its connection stays: its name must be free for the next one.
  service_.reset();
  const auto hasOwner = [&](const QString& name) {
    return kelvotest::callMethod(client_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "NameHasOwner", {name})
        .arguments()
        .value(0)
        .toBool();
  };
  EXPECT_TRUE(kelvotest::waitUntil([&] { return !hasOwner(kName); }));
  // A new service on that same connection must get the well-known name back.
  MprisService third(&other, player_);
  EXPECT_TRUE(kelvotest::waitUntil([&] { return third.busName() == kName; }));
}

// Without a bus the service publishes nothing and takes no name, but its state still follows the
// playback.
TEST(MprisServiceWithoutBus, PublishesNothingAndFollowsPlaybackQuietly) {
  kelvotest::coreApp();
  QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/kelvo-bus", "kelvotest-nobus");
  ASSERT_FALSE(none.isConnected());
  FakeDesktopPlayback playback;
  MprisService service(&playback, none);
  playback.load("Channel 7", 0);
  EXPECT_FALSE(service.isPublished());
  kelvotest::pump(100);
  EXPECT_TRUE(service.busName().isEmpty());
  // readNow reports from the playback directly, without going over the bus.
  EXPECT_EQ(service.readNow().status, "Playing");
  QDBusConnection::disconnectFromBus("kelvotest-nobus");
}

