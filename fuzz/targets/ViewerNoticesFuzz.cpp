// libFuzzer target: the stream viewer's notices, posted as a running viewer posts them, between the
// playback façade's verbs, over a fake viewer process; the snapshot and the bar must stay coherent.
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QString>
#include <QTime>

#include <Qt>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "shell/playback/ControlBarOffer.h"
#include "shell/playback/PlaybackFloor.h"
#include "shell/playback/StreamPlayback.h"
#include "shell/session/ControlBarModel.h"
#include "tests/shell/playback/support/PlaybackFakes.h"
#include "winmsg/Endpoint.h"
#include "winmsg/Messages.h"
#include "winmsg/ViewerContract.h"

namespace fs = std::filesystem;

namespace {

// Steps of one input: enough for a programme's life with a few restarts, little enough to stay quick.
constexpr int kMaxSteps = 200;
// Event-loop turns after a post: the datagram is queued when post() returns, so one turn delivers it.
constexpr int kDeliveryTurns = 3;

// A folder of the run's own, removed at exit: the message endpoints live under it (no endpoint of
// another program can be reached) and so do the two movie cache folders recordings go to.
struct Scratch {
  Scratch() {
    std::string pattern = (fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/kelvo-fuzz-notices-XXXXXX");
    if (!::mkdtemp(pattern.data())) __builtin_trap();
    root = pattern;
    fs::create_directories(root / "run");
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    caches[0] = QString::fromStdString((root / "cacheA").string()) + "/";
    caches[1] = QString::fromStdString((root / "cacheB").string()) + "/";
    static const fs::path kept = root;
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(kept, ignored);
    });
  }
  // Recordings an input left behind would change the names the next one finds.
  void clearCaches() const {
    std::error_code ignored;
    fs::remove_all(root / "cacheA", ignored);
    fs::remove_all(root / "cacheB", ignored);
  }
  fs::path root;
  QString caches[2];
};

const Scratch& scratch() {
  static const Scratch s;
  return s;
}

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "fuzz_viewer_notices";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// The input read front to back; past its end every read is zero.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint64_t bytes(int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= std::uint64_t(byte()) << (8 * i);
    return v;
  }
  // A number as a viewer would post it: mostly small, sometimes any 16 or 64 bits, sometimes one of
  // the edges; `window` stands for the handle of the viewer's own message window.
  std::int64_t value(std::int64_t window) {
    const std::uint8_t tag = byte();
    switch (tag >> 6) {
      case 0:
        return std::int64_t(tag & 63) - 8;
      case 1:
        return std::int64_t(bytes(2));
      case 2:
        return std::int64_t(bytes(8));
      default: {
        const std::int64_t edges[] = {window,
                                      0,
                                      1,
                                      -1,
                                      3600,
                                      86400,
                                      1000000,
                                      std::int64_t(std::numeric_limits<std::uint32_t>::max()),
                                      std::int64_t(std::numeric_limits<std::uint32_t>::max()) + 1,
                                      std::numeric_limits<std::int32_t>::max(),
                                      std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max() / 1000,
                                      -3600,
                                      window};
        return edges[tag & 15];
      }
    }
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Every notice the shell's side reads; the last slot is any number at all.
constexpr winmsg::MessageId kNotices[] = {
    winmsg::WM_VIEWER_STARTED,  winmsg::WM_VIEWER_ACTIVE,          winmsg::WM_VIEWER_DURATION,
    winmsg::WM_VIEWER_POSITION, winmsg::WM_VIEWER_FINISHED,        winmsg::WM_VIEWER_STREAM_ENDED,
    winmsg::WM_VIEWER_BANDWIDTH, winmsg::WM_VIEWER_TIMESHIFT,      winmsg::WM_VIEWER_TIMESHIFT_CLOCK,
    winmsg::WM_VIEWER_TIMESHIFT_MEMORY_ONLY, winmsg::WM_VIEWER_RECORDING, 0};
constexpr int kNoticeCount = int(sizeof kNotices / sizeof kNotices[0]);

// The shell, around the façade, as the playback tests build it.
struct Shell {
  Shell(StreamPlayback::Options options, const QString& cache, qint64 free)
      : cacheFolder(cache), freeBytes(free),
        core({process, window, guide, messages, NullDesktopNotifier::instance(), bar, [this] { return localHolds; },
              [this] { return cacheFolder; },
              [this](const QString&) { return freeBytes; }},
             std::move(options)) {
    QObject::connect(&core.floor().viewer, &h264Player::notification, [this] { ++notices; });
  }
  FakeViewerSpawner process;
  FakePlaybackWindow window;
  FakeGuideView guide;
  FakeShellMessages messages;
  ControlBarModel bar;
  bool localHolds = false;
  QString cacheFolder;
  qint64 freeBytes;
  int notices = 0;
  StreamPlayback core;
};

// The viewer's message window: every command the shell posts must be one the viewer takes.
void checkCommands(winmsg::Endpoint& viewerWindow) {
  while (const std::optional<winmsg::Message> m = viewerWindow.tryRead()) {
    switch (m->message) {
      case winmsg::WM_VIEWER_VOLUME:
        if (m->wParam < 0 || m->wParam > 100 || (m->lParam & ~(winmsg::kVolumeMuted | winmsg::kVolumeShow)) != 0) {
          __builtin_trap();
        }
        break;
      case winmsg::WM_VIEWER_STATISTICS:
        if (m->wParam != 0 && m->wParam != 1) __builtin_trap();
        break;
      case winmsg::WM_VIEWER_TIMESHIFT_STEP:
        if (m->wParam == 0) __builtin_trap();  // a step of nothing is not sent
        break;
      case winmsg::WM_VIEWER_RECORD:
        if (m->wParam != 0 && m->wParam != 1) __builtin_trap();
        break;
      case winmsg::WM_VIEWER_FAST_FORWARD:
      case winmsg::WM_VIEWER_REWIND:
      case winmsg::WM_VIEWER_PLAY:
      case winmsg::WM_VIEWER_PAUSE:
      case winmsg::WM_VIEWER_LIVE:
      case winmsg::WM_VIEWER_CHANNEL_DIGITS:
        break;
      default:
        __builtin_trap();
    }
  }
}

void checkSnapshot(Shell& shell) {
  using Stage = PlaybackSnapshot::RecordingStage;
  const PlaybackSnapshot s = shell.core.snapshot();
  if (s.paused && !s.holdsProgramme) __builtin_trap();
  if (s.onScreen && !s.holdsProgramme) __builtin_trap();
  // Only a live channel on the screen records; its end (a stop, a pause, another choice) ends it.
  if (s.recording.state != Stage::Off && !s.liveChannel) __builtin_trap();
  if (s.recording.state == Stage::Recording && s.recording.filePath.isEmpty()) __builtin_trap();
  if (s.transport && s.advertisement()) __builtin_trap();
  if (s.timeshift.behindLiveMs < 0 || s.timeshift.spanMs < 0 || s.timeshift.positionMs < 0 ||
      s.timeshift.positionMs > s.timeshift.spanMs) {
    __builtin_trap();  // the picture's place lies within the stored stretch
  }
  // Whoever reads the snapshot finds the bar showing what it offers.
  const ControlBarOffer offer = controlBarOffer(s);
  const ControlBarModel& bar = shell.bar;
  if (bar.timeshiftVisible() != offer.timeshift || bar.recordAvailable() != offer.recordButton ||
      bar.recording() != offer.recording || bar.advertisement() != offer.advertisement) {
    __builtin_trap();
  }
  if (offer.timeshift && (bar.behindLive() != offer.behindLive || bar.storedSpanSeconds() != offer.storedSpanSeconds ||
                          bar.storedPositionSeconds() != offer.storedPositionSeconds || bar.atLive() != offer.atLive)) {
    __builtin_trap();
  }
  if (offer.recording && bar.recordingText() != offer.recordingMark) __builtin_trap();
}

// A programme as the play flow commits it, described by one byte.
void play(Shell& shell, Input& in, winmsg::Handle window) {
  const std::uint8_t b = in.byte();
  Programme p;
  p.item.streamtype = (b & 1) ? QStringLiteral("iptv") : QStringLiteral("vod");
  p.item.mediaTitle = QStringLiteral("Title %1").arg(b >> 5);
  const int servers = 1 + ((b >> 1) & 3) % 3;
  for (int i = 0; i < servers; ++i) {
    p.ladder.servers << QStringLiteral("rvs://127.0.0.1:7139/stream_%1").arg(i);
    p.ladder.bitrates << QString::number(4000 >> i);
  }
  p.ladder.adaptive = b & 8;
  p.looping = b & 16;
  if (b & 32) {
    p.ads.preroll = (b & 64) ? QStringLiteral("1") : QStringLiteral("0");
    p.ads.count = 1 + (b >> 7);
    p.ads.intervalSeconds = 1;
    p.ads.address = QStringLiteral("rvs://127.0.0.1:7139/ad");
  }
  std::optional<qint64> resumeAt;
  if (in.byte() & 1) resumeAt = in.value(window);
  shell.core.play(p, resumeAt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Scratch& where = scratch();
  application();
  Input in(data, size);
  const std::uint8_t setup = in.byte();

  StreamPlayback::Options options;
  options.viewerProgram = QStringLiteral("/nonexistent/kelvo-player1");  // the fake process never runs it
  // Reconnect attempts and the step back up come on the next turn of the event loop instead of
  // seconds later; a round is given up only after real minutes, which no input lasts.
  options.reconnect.pausesMs = {0, 0};
  options.reconnect.thenEveryMs = 0;
  options.bitrateBackUp = setup & 1;
  options.bitrateQuietMs = 0;
  int cache = 0;
  // Unknown free space, or below the low-space mark.
  auto shell = std::make_unique<Shell>(options, where.caches[0], (setup & 2) ? 0 : -1);
  shell->messages.holdPopups = setup & 4;
  // Looping files start at the time of day: a fixed time keeps an input's run the same every time.
  const int daySeconds = (setup >> 3) * 2787;
  shell->core.floor().notifications.setClock([daySeconds] { return QTime(0, 0).addSecs(daySeconds); });

  const std::unique_ptr<winmsg::Endpoint> viewerWindow = winmsg::Endpoint::create();
  if (!viewerWindow) __builtin_trap();
  const winmsg::Handle window = viewerWindow->handle();
  StreamPlayback& core = shell->core;
  h264Player& viewer = core.floor().viewer;

  for (int steps = 0; !in.done() && steps < kMaxSteps; ++steps) {
    const std::uint8_t op = in.byte();
    switch (op % 48) {
      default: {  // a notice of the running viewer (most steps)
        const int which = in.byte() % kNoticeCount;
        const winmsg::MessageId message = which == kNoticeCount - 1 ? in.bytes(2) : kNotices[which];
        const std::int64_t wParam = in.value(window);
        const std::int64_t lParam = in.value(window);
        const winmsg::Handle to = viewer.notificationHandle();
        if (to == 0 || !winmsg::post(to, message, wParam, lParam)) break;
        const int before = shell->notices;
        for (int turn = 0; turn < kDeliveryTurns && shell->notices == before; ++turn) QCoreApplication::processEvents();
        break;
      }
      case 0:
      case 1:
        play(*shell, in, window);
        break;
      case 2:
        core.pause();
        break;
      case 3:
        core.resume();
        break;
      case 4:
        core.fastForward();
        break;
      case 5:
        core.rewind();
        break;
      case 6:
        core.stop();
        break;
      case 7:
        core.shutDown();
        break;
      case 8:
        core.step(int(in.value(window) % 100000));
        break;
      case 9:
        core.seekInStore(int(in.value(window) % 100000));
        break;
      case 10:
        core.backToLive();
        break;
      case 11: {
        const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_End, Qt::Key_Home};
        core.timeshiftKey(keys[in.byte() % 4]);
        break;
      }
      case 12:
        core.toggleRecording();
        break;
      case 13:
        core.discardRecording();
        break;
      case 14:
        core.yieldToLocalPlayer();
        break;
      case 15:
        core.handOverToWebStream(QStringLiteral("Web"), QStringLiteral("http://127.0.0.1/web"));
        break;
      case 16:
        core.toggleFullScreen();
        break;
      case 17:
        core.leaveFullScreen();
        break;
      case 18:
        core.toggleStatistics();
        break;
      case 19:
        core.showChannelDigits(in.byte(), in.byte() % 5);
        break;
      case 20: {
        const std::uint8_t b = in.byte();
        core.setSound(int(in.value(window) % 1000), b & 1, b & 2);
        break;
      }
      case 21:
        core.pictureResized();
        break;
      case 22:
        core.prepareViewer();
        break;
      case 23:  // the viewer process ends by itself
        if (shell->process.running) shell->process.end(false);
        break;
      case 24:  // the viewer cannot be started
        if (shell->process.running) shell->process.failStart(QStringLiteral("fuzz"));
        break;
      case 25:  // a turn of the event loop: queued ends, reconnect attempts, the step back up
        QCoreApplication::processEvents();
        break;
      case 26:  // the advertisement timer fires
        emit core.floor().ads.timer().Timer();
        break;
      case 27:  // the subscriber closes the pop-ups held open
        shell->messages.closePopups();
        break;
      case 28:  // the local player takes a title, or lets it go
        shell->localHolds = !shell->localHolds;
        break;
      case 29:  // the movie cache moves to the other folder
        cache ^= 1;
        shell->cacheFolder = where.caches[cache];
        break;
    }
    checkCommands(*viewerWindow);
    checkSnapshot(*shell);
  }

  shell.reset();
  // Retired endpoints go with their deferred deletes; an input's sockets must not outlive it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  where.clearCaches();
  return 0;
}
