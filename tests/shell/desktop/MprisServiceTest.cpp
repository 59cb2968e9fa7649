// The media player service driven over a private bus by a client, as media keys and widgets drive it.
#include "shell/desktop/MprisService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QObject>

#include <memory>
#include <vector>

#include "tests/shell/desktop/support/BusCalls.h"
#include "tests/shell/desktop/support/FakeDesktopPlayback.h"
#include "tests/shell/desktop/support/PrivateSessionBus.h"
#include "tests/shell/session/QtTestSupport.h"

using kelvotest::getProperty;
using State = DesktopPlayback::State;

namespace {

const QString kName = MprisService::kServiceName;
const QString kPath = MprisService::kObjectPath;
const QString kRoot = MprisService::kRootInterface;
const QString kPlayer = MprisService::kPlayerInterface;

}  // namespace

// Every PropertiesChanged of the player object, as a desktop widget receives it.
class PropertiesChangedRecorder : public QObject {
  Q_OBJECT
 public:
  struct Signal {
    QString interface;
    QVariantMap changed;
    QStringList invalidated;
  };

  bool listen(QDBusConnection bus, const QString& service) {
    return bus.connect(service, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", this,
                       SLOT(onSignal(QDBusMessage)));
  }

  std::vector<Signal> signals_;

 public slots:
  void onSignal(const QDBusMessage& m) {
    const QVariantList a = m.arguments();
    if (a.size() != 3) return;
    signals_.push_back({a[0].toString(), kelvotest::plain(a[1]).toMap(), a[2].toStringList()});
  }
};

class MprisServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::coreApp();
    ASSERT_TRUE(bus_.ok()) << bus_.error().toStdString();
    player_ = bus_.connect("player");
    client_ = bus_.connect("client");
    ASSERT_TRUE(player_.isConnected() && client_.isConnected());
    service_ = std::make_unique<MprisService>(&playback_, player_);
    ASSERT_TRUE(service_->isPublished());
    ASSERT_TRUE(kelvotest::waitUntil([&] { return !service_->busName().isEmpty(); }));
    ASSERT_EQ(service_->busName(), kName);
  }

  QVariant player(const QString& property) { return getProperty(client_, kName, kPath, kPlayer, property); }

  QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args = {}) {
    return kelvotest::callMethod(client_, kName, kPath, interface, method, args);
  }

  // Sends the method, then Raise: actions run in the order they came, so once "raise" is recorded
  // whatever the method was going to do has been done.
  QStringList callsAfter(const QString& method, const QVariantList& args = {}) {
    playback_.calls.clear();
    EXPECT_EQ(call(kPlayer, method, args).type(), QDBusMessage::ReplyMessage) << method.toStdString();
    EXPECT_EQ(call(kRoot, "Raise").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(kelvotest::waitUntil([&] { return playback_.calls.contains("raise"); }));
    QStringList calls = playback_.calls;
    calls.removeAll("raise");
    return calls;
  }

  kelvotest::PrivateSessionBus bus_;
  QDBusConnection player_{QString()};
  QDBusConnection client_{QString()};
  FakeDesktopPlayback playback_;
  std::unique_ptr<MprisService> service_;
};

TEST_F(MprisServiceTest, NamesItselfAndOffersNoTrackListOrUris) {
  const QVariantMap root = kelvotest::getAllProperties(client_, kName, kPath, kRoot);
  EXPECT_EQ(root.value("Identity"), "Kelvo Player");
  EXPECT_EQ(root.value("DesktopEntry"), "kelvo-player");
  EXPECT_EQ(root.value("HasTrackList"), false);
  EXPECT_EQ(root.value("CanQuit"), true);
  EXPECT_EQ(root.value("CanRaise"), true);
  EXPECT_TRUE(root.contains("SupportedUriSchemes"));
  EXPECT_TRUE(root.value("SupportedUriSchemes").toStringList().isEmpty());
  EXPECT_TRUE(root.value("SupportedMimeTypes").toStringList().isEmpty());

  const QVariantMap p = kelvotest::getAllProperties(client_, kName, kPath, kPlayer);
  EXPECT_EQ(p.value("PlaybackStatus"), "Stopped");
  EXPECT_EQ(p.value("CanPlay"), false);
  EXPECT_EQ(p.value("CanSeek"), false);
  EXPECT_EQ(p.value("CanControl"), true);
  EXPECT_EQ(p.value("Rate"), 1.0);
  EXPECT_TRUE(p.value("Metadata").toMap().isEmpty());

  EXPECT_EQ(call(kRoot, "Quit").type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(kelvotest::waitUntil([&] { return playback_.calls.contains("quit"); }));
}

TEST_F(MprisServiceTest, TransportCallsMoveThePlaybackOnlyWhereItsStateAllows) {
  struct Case {
    State from;
    bool channels;  // a live channel with neighbours both ways
    const char* method;
    QVariantList args;
    QStringList calls;
    const char* status;
  };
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
    playback_.setChannelNeighbours(c.channels, c.channels);
    playback_.load("Channel 7", 0, c.from);
    EXPECT_EQ(player("CanGoNext"), c.channels && c.from != State::Idle);
    EXPECT_EQ(callsAfter(c.method, c.args), c.calls);
    EXPECT_EQ(player("PlaybackStatus"), c.status);
  }
}

// A live channel kept for timeshift: the desktop may seek within what is kept, by an offset or to a
// position of the current track; another track's position or one beyond the length is ignored.
TEST_F(MprisServiceTest, SeekingIsOfferedOnlyWhileThePlaybackAllowsIt) {
  playback_.load("Channel 7", 60000, State::Playing);
  EXPECT_EQ(player("CanSeek"), false);
  EXPECT_EQ(callsAfter("Seek", {qlonglong(-10000000)}), QStringList());
  playback_.offerSeeking(true);
  EXPECT_EQ(player("CanSeek"), true);
  playback_.setPositionMs(50000);
  EXPECT_EQ(player("Position"), qlonglong(50000000));
  EXPECT_EQ(callsAfter("Seek", {qlonglong(-10000000)}), QStringList{"seekBy -10000"});
  const QVariant track = player("Metadata").toMap().value("mpris:trackid");
  ASSERT_TRUE(track.isValid());
  EXPECT_EQ(callsAfter("SetPosition", {track, qlonglong(20000000)}), QStringList{"seekBy -30000"});
  EXPECT_EQ(callsAfter("SetPosition", {track, qlonglong(90000000)}), QStringList()) << "beyond the length";
  EXPECT_EQ(callsAfter("SetPosition", {QVariant::fromValue(QDBusObjectPath("/org/kelvo/other")), qlonglong(1000000)}),
            QStringList())
      << "another track";
}

TEST_F(MprisServiceTest, MetadataCarriesTitleLengthAndATrackIdPerTitle) {
  playback_.load("Evening News", 0);  // live: no length
  QVariantMap live = player("Metadata").toMap();
  EXPECT_EQ(live.value("xesam:title"), "Evening News");
  EXPECT_FALSE(live.contains("mpris:length"));
  ASSERT_TRUE(live.value("mpris:trackid").canConvert<QDBusObjectPath>());
  const QString liveTrack = live.value("mpris:trackid").value<QDBusObjectPath>().path();
  EXPECT_FALSE(liveTrack.startsWith("/org/mpris"));

  playback_.load("The Long Film", 5400000);
  playback_.setPositionMs(61500);
  QVariantMap film = player("Metadata").toMap();
  EXPECT_EQ(film.value("xesam:title"), "The Long Film");
  EXPECT_EQ(film.value("mpris:length").toLongLong(), 5400000000LL);
  EXPECT_NE(film.value("mpris:trackid").value<QDBusObjectPath>().path(), liveTrack);
  EXPECT_EQ(player("Position").toLongLong(), 61500000LL);

  // Pausing keeps the track; the length learnt later does too.
  const QString filmTrack = film.value("mpris:trackid").value<QDBusObjectPath>().path();
  playback_.setState(State::Paused);
  EXPECT_EQ(player("Metadata").toMap().value("mpris:trackid").value<QDBusObjectPath>().path(), filmTrack);

  playback_.load("", 0, State::Idle);
  EXPECT_TRUE(player("Metadata").toMap().isEmpty());
  EXPECT_EQ(player("Position").toLongLong(), 0);
}

TEST_F(MprisServiceTest, ClientsHearOnlyWhatChanged) {
  PropertiesChangedRecorder rec;
  ASSERT_TRUE(rec.listen(client_, kName));
  // The match rule reaches the bus before the first change is sent.
  kelvotest::callMethod(client_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId");

  playback_.load("Channel 7", 0);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return rec.signals_.size() == 1; }));
  const auto& first = rec.signals_[0];
  EXPECT_EQ(first.interface, kPlayer);
  EXPECT_TRUE(first.invalidated.isEmpty());
  EXPECT_EQ(first.changed.value("PlaybackStatus"), "Playing");
  EXPECT_EQ(first.changed.value("Metadata").toMap().value("xesam:title"), "Channel 7");
  EXPECT_EQ(first.changed.value("CanPlay"), true);
  EXPECT_EQ(first.changed.value("CanPause"), true);
  EXPECT_FALSE(first.changed.contains("Volume"));

  emit playback_.changed();  // nothing new: nothing sent
  playback_.setState(State::Paused);
  playback_.offerVolume(0.5);
  playback_.setChannelNeighbours(true, false);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return rec.signals_.size() >= 4; }));
  kelvotest::pump(200);
  ASSERT_EQ(rec.signals_.size(), 4u);
  EXPECT_EQ(rec.signals_[1].changed, (QVariantMap{{"PlaybackStatus", "Paused"}}));
  EXPECT_EQ(rec.signals_[2].changed, (QVariantMap{{"Volume", 0.5}}));
  EXPECT_EQ(rec.signals_[3].changed, (QVariantMap{{"CanGoNext", true}}));
}

TEST_F(MprisServiceTest, VolumeSetByTheDesktopReachesThePlayerWithinRange) {
  struct Case {
    std::optional<double> offered;
    double set;
    QStringList calls;
  };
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
    EXPECT_EQ(kelvotest::setProperty(client_, kName, kPath, kPlayer, "Volume", c.set).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(call(kRoot, "Raise").type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(kelvotest::waitUntil([&] { return playback_.calls.contains("raise"); }));
    playback_.calls.removeAll("raise");
    EXPECT_EQ(playback_.calls, c.calls);
  }
  EXPECT_EQ(player("Volume"), 1.0);  // none offered: full
}

TEST_F(MprisServiceTest, ASecondInstanceTakesANameOfItsOwnAndTheFirstNameComesBackFree) {
  FakeDesktopPlayback other;
  auto second = std::make_unique<MprisService>(&other, bus_.connect("second"));
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !second->busName().isEmpty(); }));
  EXPECT_EQ(second->busName(), QString("%1.instance%2").arg(kName).arg(QCoreApplication::applicationPid()));
  other.load("Second", 0);
  EXPECT_EQ(getProperty(client_, second->busName(), kPath, kPlayer, "PlaybackStatus"), "Playing");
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
  MprisService third(&other, player_);
  EXPECT_TRUE(kelvotest::waitUntil([&] { return third.busName() == kName; }));
}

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
  EXPECT_EQ(service.readNow().status, "Playing");
  QDBusConnection::disconnectFromBus("kelvotest-nobus");
}

#include "MprisServiceTest.moc"
