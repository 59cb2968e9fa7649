// The viewer launcher: starts kelvo-player1 for one stream, sends it commands, ends it to pause,
// stop or switch, and hands its notifications on.
#include "shell/playback/h264Player.h"

#include <QCoreApplication>

#include <algorithm>

#include "shell/model/PlaybackWindow.h"
#include "shell/session/MessageEndpoint.h"
#include "winmsg/Messages.h"
#include "winmsg/ViewerContract.h"

QString h264Player::defaultViewerProgram() { return QCoreApplication::applicationDirPath() + "/kelvo-player1"; }

h264Player::h264Player(ViewerSpawner& process, PlaybackWindow& window, QObject* parent)
    : QObject(parent), process_(process), window_(window), program_(defaultViewerProgram()) {
  openWatch_.setSingleShot(true);
  connect(&openWatch_, &QTimer::timeout, this, [this] {
    if (status_ == Status::Playing && !opened_ && !ended_)
      emit viewerLost(QStringLiteral("The stream could not be opened."));
  });
  // Queued: a start that fails at once must not re-enter the operation that started it.
  connect(&process_, &ViewerSpawner::failedToStart, this, [this](const QString& why) {
    if (status_ == Status::Playing) emit viewerLost(QStringLiteral("The viewer could not be started (%1).").arg(why));
  }, Qt::QueuedConnection);
  connect(&process_, &ViewerSpawner::ended, this, &h264Player::onEnded, Qt::QueuedConnection);
}

h264Player::~h264Player() = default;

winmsg::Handle h264Player::notificationHandle() const { return endpoint_ ? endpoint_->handle() : 0; }

void h264Player::loadContentEx(const QString& url, qint64 sec) { start(url, sec, true); }

void h264Player::loadContent(const QString& url) {
  const bool fromPause = status_ == Status::Paused && savedPosition_ != 0;
  start(url, savedPosition_, fromPause);
}

void h264Player::start(const QString& url, qint64 sec, bool withPosition) {
  // A viewer replaced by another (a bitrate switch, a new channel): its last picture stays until
  // the next one draws, instead of the resting colour showing through wherever a window uncovers it.
  if (status_ == Status::Playing && process_.isRunning()) window_.keepPictureUntilNext();
  // A viewer paused over its timeshift store still runs: its store goes with it.
  if (status_ == Status::Playing || timeshiftPaused()) unloadContent();
  normalScreen();
  currentUrl_ = url;
  viewerWindow_ = 0;

  ++run_;
  retireEndpoint();
  endpoint_ = std::make_unique<MessageEndpoint>();
  const quint64 run = run_;
  connect(endpoint_.get(), &MessageEndpoint::messageReceived, this, [this, run](quint64 m, qint64 w, qint64 l) {
    if (run == run_) onMessage(m, w, l);
  });
  opened_ = ended_ = false;
  pendingArguments_ = {QString::number(regionToShown_), QString::number(endpoint_->handle()), url};
  if (withPosition) pendingArguments_ << QString::number(sec);
  startPosition_ = withPosition ? sec : 0;
  pendingLaunch_ = true;
  launchPending();
  window_.focusMainWindow();
  setStatus(Status::Playing);
}

void h264Player::launchPending() {
  // Two viewers must never draw into the picture area at once: the old one goes first.
  if (!pendingLaunch_ || process_.isRunning()) return;
  pendingLaunch_ = false;
  setViewerEnvironment();
  viewerRecordingFolder_ = recordingFolder ? recordingFolder() : QString();
  openWatch_.start(kOpenLimitMs);
  process_.start(program_, pendingArguments_);
}

void h264Player::setViewerEnvironment() {
  if (recordingFolder) process_.setEnvironmentValue(QLatin1String(winmsg::kRecordingFolderVariable), recordingFolder());
}

void h264Player::prepareViewer() {
  setViewerEnvironment();
  process_.standBy(program_);
}

void h264Player::endRun() {
  if (process_.isRunning()) process_.stop();
  pendingLaunch_ = false;
  openWatch_.stop();
  retireEndpoint();
}

void h264Player::retireEndpoint() {
  if (!endpoint_) return;
  // The endpoint may be handing over a message right now: it goes once that is done, deaf from now on.
  MessageEndpoint* old = endpoint_.release();
  old->disconnect(this);
  old->deleteLater();
}

void h264Player::unloadContent() {
  endRun();
  normalScreen();
  viewerWindow_ = 0;
  duration_ = 0;
  currentPosition_ = 0;
  currentUrl_.clear();
  setTimeshift(false);
  setStatus(Status::Nothing);
}

void h264Player::setTimeshift(bool available) {
  if (!available) behindLiveMs_ = storedSpanMs_ = storedPositionMs_ = 0;
  if (timeshift_ == available) return;
  timeshift_ = available;
  emit timeshiftAvailabilityChanged(available);
}

void h264Player::timeshiftStep(int seconds) {
  if (!timeshift_ || !viewerWindow_ || seconds == 0) return;
  winmsg::post(viewerWindow_, winmsg::WM_VIEWER_TIMESHIFT_STEP, seconds, 0);
  // A step plays on from where it lands.
  if (status_ == Status::Paused) setStatus(Status::Playing);
}

void h264Player::backToLive() {
  if (!timeshift_ || !viewerWindow_) return;
  winmsg::post(viewerWindow_, winmsg::WM_VIEWER_LIVE, 0, 0);
  if (status_ == Status::Paused) setStatus(Status::Playing);
}

bool h264Player::startRecording(qint64 number) {
  return viewerWindow_ && winmsg::post(viewerWindow_, winmsg::WM_VIEWER_RECORD, 1, number);
}

bool h264Player::stopRecording() { return viewerWindow_ && winmsg::post(viewerWindow_, winmsg::WM_VIEWER_RECORD, 0, 0); }

void h264Player::stopPlaying() {
  window_.holdPicture(false);
  if (status_ == Status::Nothing) return;
  // After a pause nothing runs and the address lives on in savedUrl_ only (a viewer paused over its
  // timeshift store runs on, with its address).
  if (status_ != Status::Paused || timeshift_) savedUrl_ = currentUrl_;
  unloadContent();
  setStatus(Status::Stopped);
}

void h264Player::pausePlaying() {
  if (status_ != Status::Playing) return;
  if (timeshift_ && viewerWindow_) {
    // The viewer holds its picture and keeps receiving into its store; a channel has no position a
    // later start could resume at (nor may an earlier title's linger for it).
    savedUrl_ = currentUrl_;
    savedPosition_ = 0;
    winmsg::post(viewerWindow_, winmsg::WM_VIEWER_PAUSE, 0, 0);
    setStatus(Status::Paused);
    return;
  }
  // Taken while the viewer's last picture is still on the screen, before the viewer ends.
  window_.holdPicture(true);
  savedUrl_ = currentUrl_;
  savedPosition_ = duration_ != 0 ? currentPosition_ : 0;
  const qint64 duration = duration_;
  unloadContent();
  duration_ = duration;
  currentPosition_ = savedPosition_;
  setStatus(Status::Paused);
}

void h264Player::playPause() {
  if (timeshiftPaused() && viewerWindow_) {
    winmsg::post(viewerWindow_, winmsg::WM_VIEWER_PLAY, 0, 0);
    setStatus(Status::Playing);
    return;
  }
  if (status_ == Status::Stopped || status_ == Status::Paused) {
    loadContent(savedUrl_);
    return;
  }
  if (viewerWindow_) winmsg::post(viewerWindow_, winmsg::WM_VIEWER_PLAY, 0, 0);
}

void h264Player::fastforward() {
  if ((duration_ > 0 || timeshift_) && viewerWindow_) winmsg::post(viewerWindow_, winmsg::WM_VIEWER_FAST_FORWARD, 0, 0);
  // Winding within the store plays again after a pause.
  if (timeshiftPaused() && viewerWindow_) setStatus(Status::Playing);
}

void h264Player::rewind() {
  if ((duration_ > 0 || timeshift_) && viewerWindow_) winmsg::post(viewerWindow_, winmsg::WM_VIEWER_REWIND, 0, 0);
  if (timeshiftPaused() && viewerWindow_) setStatus(Status::Playing);
}

void h264Player::fullScreen() {
  if (status_ != Status::Playing || isFullScreen_) return;
  window_.layOutPictureArea(true);
  isFullScreen_ = true;
}

void h264Player::normalScreen() {
  window_.layOutPictureArea(false);
  isFullScreen_ = false;
}

void h264Player::taggleFullScreen() {
  if (status_ != Status::Playing || isFullScreen_) normalScreen();
  else fullScreen();
}

void h264Player::setVolume(int level, bool muted, bool show) {
  volume_ = std::clamp(level, 0, 100);
  muted_ = muted;
  postVolume(show);
}

void h264Player::postVolume(bool show) {
  if (!viewerWindow_) return;
  const qint64 flags = (muted_ ? winmsg::kVolumeMuted : 0) | (show ? winmsg::kVolumeShow : 0);
  winmsg::post(viewerWindow_, winmsg::WM_VIEWER_VOLUME, volume_, flags);
}

void h264Player::setStatistics(bool on) {
  statistics_ = on;
  if (viewerWindow_) winmsg::post(viewerWindow_, winmsg::WM_VIEWER_STATISTICS, on ? 1 : 0, 0);
}

void h264Player::showChannelDigits(int number, int digits) {
  if (viewerWindow_) winmsg::post(viewerWindow_, winmsg::WM_VIEWER_CHANNEL_DIGITS, number, digits);
}

void h264Player::setStatus(Status s) {
  if (status_ == s) return;
  status_ = s;
  emit statusChanged(s);
}

void h264Player::onMessage(quint64 message, qint64 wParam, qint64 lParam) {
  switch (message) {
    case winmsg::WM_VIEWER_STARTED:
      process_.acknowledged();  // it has its arguments: from now on its end is its own
      // A later start notice of the same viewer changes nothing.
      if (!viewerWindow_ && wParam > 0 && wParam <= qint64(UINT32_MAX)) {
        viewerWindow_ = winmsg::Handle(wParam);
        // Each viewer starts at full sound with no statistics: it learns the shell's choice first thing.
        postVolume(false);
        if (statistics_) winmsg::post(viewerWindow_, winmsg::WM_VIEWER_STATISTICS, 1, 0);
      }
      break;
    case winmsg::WM_VIEWER_ACTIVE:
      if (wParam == 1) opened_ = true;
      else ended_ = true;
      if (wParam != 1) {
        window_.holdPicture(false);
      } else {
        // A stream without a length reports no positions: its first picture comes within the
        // prebuffer's time after the opening, and from then on the viewer draws over everything.
        // A pause meanwhile holds a picture of its own, which this run must not take away.
        QTimer::singleShot(kHeldPictureLimitMs, this, [this, run = run_] {
          if (run == run_ && status_ == Status::Playing) window_.holdPicture(false);
        });
      }
      break;
    case winmsg::WM_VIEWER_POSITION:
      window_.holdPicture(false);  // the new viewer draws: the held picture has done its work
      break;
    case winmsg::WM_VIEWER_FINISHED:
    case winmsg::WM_VIEWER_STREAM_ENDED:
      ended_ = true;
      break;
    case winmsg::WM_VIEWER_TIMESHIFT:
      behindLiveMs_ = std::max<qint64>(0, wParam);
      storedSpanMs_ = std::max<qint64>(0, lParam);
      // A stretch that shrank must not leave the picture's place beyond its end.
      storedPositionMs_ = std::min(storedPositionMs_, storedSpanMs_);
      setTimeshift(true);
      break;
    case winmsg::WM_VIEWER_TIMESHIFT_CLOCK:
      storedPositionMs_ = std::clamp<qint64>(lParam, 0, storedSpanMs_);
      break;
    default:
      break;
  }
  emit notification(message, wParam, lParam);
}

void h264Player::onEnded(bool requested) {
  if (pendingLaunch_) {
    launchPending();
    return;
  }
  // A viewer paused over its store is as much running as a playing one.
  const auto running = [this] { return status_ == Status::Playing || timeshiftPaused(); };
  if (requested || !running() || !endpoint_) return;
  // What the viewer posted before it went is already waiting; read it before judging.
  const quint64 run = run_;
  endpoint_->drain();
  if (run != run_ || !running()) return;  // a notice it left restarted or stopped playback
  openWatch_.stop();
  if (!ended_) emit viewerLost(QStringLiteral("The viewer stopped unexpectedly."));
}
