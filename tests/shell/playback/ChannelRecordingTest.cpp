// The shell's side of recording a live channel: refusals before the viewer is asked, the name the
// viewer's file takes, the bar's mark, and the ends of a recording (Ctrl+R again, the viewer gone,
// the viewer's refusal).
#include "shell/playback/ChannelRecording.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>

#include "shell/library/Recordings.h"
#include "shell/playback/ControlBarOffer.h"
#include "shell/playback/h264Player.h"
#include "tests/shell/playback/support/PlaybackFakes.h"
#include "tests/shell/session/QtTestSupport.h"
#include "winmsg/Messages.h"
#include "winmsg/ViewerContract.h"

using kelvotest::waitUntil;
using winmsg::RecordingState;

namespace {
qint64 state(RecordingState s) { return static_cast<qint64>(s); }
}  // namespace

class ChannelRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::coreApp();
    channel.mediaTitle = QStringLiteral("Kelvo News");
    channel.streamtype = QStringLiteral("iptv");
    ChannelRecording::Hooks h;
    h.mediaPath = [this] { return cache.path() + QLatin1Char('/'); };
    h.freeBytes = [this](const QString&) { return freeBytes; };
    h.playing = [this]() -> const MediaInfo& { return channel; };
    h.liveChannelPlaying = [this] { return live && player.PlayerCurrentStatus() == h264Player::Status::Playing; };
    h.now = [] { return QDateTime(QDate(2026, 12, 13), QTime(20, 0, 12)); };
    h.answerWaitMs = kAnswerWaitMs;
    recording = std::make_unique<ChannelRecording>(player, messages, desktop, h);
    player.loadContent(QStringLiteral("rvs://h/news"));
    viewer = winmsg::Endpoint::create();
    notify(winmsg::WM_VIEWER_STARTED, viewer->handle());
  }
  // Posts a notification as the running viewer would, and waits until it was handled.
  void notify(quint64 message, qint64 wParam, qint64 lParam = 0) {
    QSignalSpy spy(&player, &h264Player::notification);
    ASSERT_TRUE(winmsg::post(player.notificationHandle(), message, wParam, lParam));
    ASSERT_TRUE(waitUntil([&] { return spy.size() == 1; }));
  }
  // The recording command the viewer got, if any.
  std::optional<winmsg::Message> command() {
    for (std::optional<winmsg::Message> m; (m = viewer->read(300));)
      if (m->message == winmsg::WM_VIEWER_RECORD) return m;
    return std::nullopt;
  }
  // What the bar offers of this recording (the playback floor shows it on every change).
  ControlBarOffer offer() const {
    PlaybackSnapshot now;
    now.liveChannel = live && player.onScreen();
    now.recording = {recording->state(), recording->lengthMs(), recording->filePath()};
    return controlBarOffer(now);
  }
  static QString workingName(qint64 number) { return QString::fromStdString(winmsg::recordingWorkingName(number)); }
  QString path(const QString& name) const { return QDir(cache.path()).filePath(name); }
  QStringList files() const { return QDir(cache.path()).entryList(QDir::Files | QDir::Hidden); }
  // The viewer makes its file, as it does when the recording starts.
  void viewerWrites(qint64 number, const QByteArray& bytes) {
    QFile f(path(workingName(number)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(bytes);
  }

  // Short, so the test does not wait out the shell's own patience with a silent viewer.
  static constexpr int kAnswerWaitMs = 300;

  QTemporaryDir cache;
  MediaInfo channel;
  bool live = true;
  qint64 freeBytes = qint64(50) << 30;
  FakeViewerSpawner process;
  FakePlaybackWindow window;
  h264Player player{process, window};
  FakeShellMessages messages;
  FakeDesktopNotifier desktop;
  std::unique_ptr<winmsg::Endpoint> viewer;
  std::unique_ptr<ChannelRecording> recording;
};

TEST_F(ChannelRecordingTest, RefusedWithASayingBeforeTheViewerIsAskedBelowTheLowSpaceMarkOrOffALiveChannel) {
  const struct {
    const char* name;
    bool live;
    qint64 free;
    QString message;
  } cases[] = {
      {"on-demand title", false, qint64(50) << 30, ChannelRecording::notLiveText()},
      {"at the low-space mark", true, winmsg::kLowSpaceMarkBytes, ChannelRecording::lowSpaceText()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    live = c.live;
    freeBytes = c.free;
    messages.messages.clear();
    recording->toggle();
    EXPECT_EQ(recording->state(), ChannelRecording::State::Off);
    EXPECT_EQ(messages.messages, QStringList{c.message});
    EXPECT_FALSE(command()) << "the viewer is not asked";
    EXPECT_TRUE(files().isEmpty());
    EXPECT_FALSE(offer().recording);
  }
}

TEST_F(ChannelRecordingTest, TheViewersFileTakesTheChannelsNameAndCtrlRAgainFinishesIt) {
  QSignalSpy finished(recording.get(), &ChannelRecording::finished);
  // A recording of the same minute is already there: this one goes beside it.
  QFile(path(QStringLiteral("Kelvo News 2026-12-13 20.00.rec.ts"))).open(QIODevice::WriteOnly);
  recording->toggle();
  const std::optional<winmsg::Message> start = command();
  ASSERT_TRUE(start);
  EXPECT_EQ(start->wParam, 1);
  EXPECT_EQ(recording->state(), ChannelRecording::State::Asked);
  EXPECT_TRUE(offer().recording);
  EXPECT_EQ(offer().recordingMark, QStringLiteral("REC 0:00"));
  const QString named = path(QStringLiteral("Kelvo News 2026-12-13 20.00 (2).rec.ts"));
  EXPECT_EQ(recording->filePath(), named);
  EXPECT_TRUE(QFileInfo::exists(named)) << "the name is taken at once";

  // The viewer's file, open as the viewer holds it while it records.
  QFile written(path(workingName(start->lParam)));
  ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  written.write("first part ");
  notify(winmsg::WM_VIEWER_RECORDING, state(RecordingState::Recording), 65000);
  EXPECT_EQ(recording->state(), ChannelRecording::State::Recording);
  EXPECT_EQ(offer().recordingMark, QStringLiteral("REC 1:05"));
  written.write("written after the name");
  written.close();
  EXPECT_FALSE(QFileInfo::exists(path(workingName(start->lParam))));

  recording->toggle();
  const std::optional<winmsg::Message> stop = command();
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->wParam, 0);
  notify(winmsg::WM_VIEWER_RECORDING, state(RecordingState::Finished), 66000);
  EXPECT_EQ(recording->state(), ChannelRecording::State::Off);
  EXPECT_FALSE(offer().recording);
  ASSERT_EQ(finished.size(), 1);
  const MediaInfo done = finished.at(0).at(0).value<MediaInfo>();
  EXPECT_TRUE(Recordings::isRecording(done));
  EXPECT_EQ(done.mediaTitle, QStringLiteral("Kelvo News 2026-12-13 20.00 (2)"));
  QFile kept(named);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("first part written after the name"));
  EXPECT_TRUE(desktop.notices.empty()) << "a recording stopped on request is no news";
}

// The disk fills while the channel records: what was recorded is kept and named, and the subscriber
// hears of it on the picture and, looking elsewhere, from the desktop.
TEST_F(ChannelRecordingTest, AFullDiskStopsTheRecordingWithWhatItHasAndTheDesktopHearsOfIt) {
  QSignalSpy finished(recording.get(), &ChannelRecording::finished);
  recording->toggle();
  const std::optional<winmsg::Message> start = command();
  ASSERT_TRUE(start);
  viewerWrites(start->lParam, QByteArray(188 * 10, 'G'));
  notify(winmsg::WM_VIEWER_RECORDING, state(RecordingState::Recording), 0);
  notify(winmsg::WM_VIEWER_RECORDING, state(RecordingState::DiskFull), 65000);
  EXPECT_EQ(recording->state(), ChannelRecording::State::Off);
  ASSERT_EQ(finished.size(), 1);
  EXPECT_TRUE(finished.at(0).at(1).toBool()) << "the subscriber was told where it is";
  const QString named = QStringLiteral("Kelvo News 2026-12-13 20.00.rec.ts");
  EXPECT_TRUE(QFileInfo::exists(path(named)));
  ASSERT_EQ(messages.messages.size(), 1);
  EXPECT_TRUE(messages.messages[0].startsWith("The disk is full: the recording stopped.")) << messages.messages[0].toStdString();
  EXPECT_TRUE(messages.messages[0].contains("1:05")) << messages.messages[0].toStdString();
  ASSERT_EQ(desktop.notices.size(), 1u);
  EXPECT_EQ(desktop.notices[0].event, DesktopNotifier::Event::RecordingStopped);
  EXPECT_EQ(desktop.notices[0].body, messages.messages[0]);
}

TEST_F(ChannelRecordingTest, EndsWithTheViewerAndLeavesNothingWhenTheViewerRefuses) {
  QSignalSpy finished(recording.get(), &ChannelRecording::finished);
  recording->toggle();
  std::optional<winmsg::Message> start = command();
  ASSERT_TRUE(start);
  notify(winmsg::WM_VIEWER_RECORDING, state(RecordingState::Refused), ENOSPC);
  EXPECT_EQ(recording->state(), ChannelRecording::State::Off);
  EXPECT_EQ(messages.messages.value(0), ChannelRecording::lowSpaceText());
  EXPECT_TRUE(files().isEmpty()) << "the name's empty file goes";
  EXPECT_TRUE(finished.isEmpty());

  // The viewer was killed (or the channel changed) while it recorded: what it wrote is kept.
  recording->toggle();
  start = command();
  ASSERT_TRUE(start);
  viewerWrites(start->lParam, "cut short");
  player.unloadContent();
  EXPECT_EQ(recording->state(), ChannelRecording::State::Off);
  ASSERT_EQ(finished.size(), 1);
  EXPECT_EQ(files(), QStringList{QStringLiteral("Kelvo News 2026-12-13 20.00.rec.ts")});
  EXPECT_FALSE(offer().recordButton) << "nothing plays to record";
}

// Ctrl+R twice before the viewer answered: the request is cancelled at once, the viewer told to
// stop, and nothing of it stays, not even what the viewer had begun or an answer it sends late.
TEST_F(ChannelRecordingTest, CtrlRAgainBeforeTheViewerAnsweredCancelsTheRequest) {
  QSignalSpy finished(recording.get(), &ChannelRecording::finished);
  recording->toggle();
  const std::optional<winmsg::Message> start = command();
  ASSERT_TRUE(start);
  ASSERT_EQ(recording->state(), ChannelRecording::State::Asked);
  viewerWrites(start->lParam, "begun");
  recording->toggle();
  EXPECT_EQ(recording->state(), ChannelRecording::State::Off);
  EXPECT_FALSE(offer().recording);
  const std::optional<winmsg::Message> stop = command();
  ASSERT_TRUE(stop) << "the viewer is told to stop";
  EXPECT_EQ(stop->wParam, 0);
  EXPECT_TRUE(files().isEmpty()) << files().join(u'|').toStdString();
  notify(winmsg::WM_VIEWER_RECORDING, state(RecordingState::Recording), 500);
  notify(winmsg::WM_VIEWER_RECORDING, state(RecordingState::Finished), 600);
  EXPECT_EQ(recording->state(), ChannelRecording::State::Off);
  EXPECT_TRUE(files().isEmpty()) << files().join(u'|').toStdString();
  EXPECT_TRUE(finished.isEmpty());
  EXPECT_TRUE(messages.messages.isEmpty());
}

// A viewer that never answers (a channel whose streams it cannot record): the shell gives up, says
// so, takes "REC" off the bar and its empty file away, and Ctrl+R asks again.
TEST_F(ChannelRecordingTest, ARequestTheViewerNeverAnswersIsGivenUpWithAMessage) {
  recording->toggle();
  ASSERT_TRUE(command());
  ASSERT_EQ(recording->state(), ChannelRecording::State::Asked);
  ASSERT_TRUE(waitUntil([&] { return recording->state() == ChannelRecording::State::Off; }, kAnswerWaitMs * 10))
      << "REC 0:00 stays on the bar";
  EXPECT_EQ(messages.messages, QStringList{ChannelRecording::noAnswerText()});
  EXPECT_FALSE(offer().recording);
  EXPECT_TRUE(files().isEmpty()) << files().join(u'|').toStdString();
  const std::optional<winmsg::Message> stop = command();
  ASSERT_TRUE(stop) << "a late start is called off";
  EXPECT_EQ(stop->wParam, 0);

  recording->toggle();
  const std::optional<winmsg::Message> again = command();
  ASSERT_TRUE(again) << "Ctrl+R is heard again";
  EXPECT_EQ(again->wParam, 1);
  EXPECT_EQ(recording->state(), ChannelRecording::State::Asked);
  // An answer in time keeps it.
  notify(winmsg::WM_VIEWER_RECORDING, state(RecordingState::Recording), 0);
  kelvotest::pump(kAnswerWaitMs * 2);
  EXPECT_EQ(recording->state(), ChannelRecording::State::Recording);
}

// The disk fills at the very start (or another write error comes first): the subscriber hears that
// nothing was recorded, and no empty or header-only file is left or handed to the library.
TEST_F(ChannelRecordingTest, AWriteErrorBeforeAnythingWasRecordedLeavesNothing) {
  const struct {
    const char* name;
    RecordingState viewerState;
    bool viewerSaidRecording;
  } cases[] = {
      {"full disk before the first answer", RecordingState::DiskFull, false},
      {"full disk at 0:00", RecordingState::DiskFull, true},
      {"write error before the first answer", RecordingState::Failed, false},
  };
  QSignalSpy finished(recording.get(), &ChannelRecording::finished);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.messages.clear();
    desktop.notices.clear();
    recording->toggle();
    const std::optional<winmsg::Message> start = command();
    ASSERT_TRUE(start);
    viewerWrites(start->lParam, QByteArray(188, 'G'));  // a header, no picture
    if (c.viewerSaidRecording) notify(winmsg::WM_VIEWER_RECORDING, state(RecordingState::Recording), 0);
    notify(winmsg::WM_VIEWER_RECORDING, state(c.viewerState), 0);
    EXPECT_EQ(recording->state(), ChannelRecording::State::Off);
    EXPECT_EQ(messages.messages, QStringList{ChannelRecording::nothingRecordedText(c.viewerState == RecordingState::DiskFull)});
    ASSERT_EQ(desktop.notices.size(), 1u);
    EXPECT_EQ(desktop.notices[0].event, DesktopNotifier::Event::RecordingStopped);
    EXPECT_EQ(desktop.notices[0].body, messages.messages.value(0));
    EXPECT_TRUE(files().isEmpty()) << files().join(u'|').toStdString();
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(offer().recording);
  }
}
