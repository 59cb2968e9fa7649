// The local player's media control on libmpv: a picture in a widget of its own, mpv's events read on the UI thread.
#include "shell/local/forms/MpvMediaControl.h"

#include <QGuiApplication>
#include <QScreen>


#include <algorithm>
#include <cmath>
#include <utility>

// How mpv's events map onto the control's play states (mpv's events are read on the UI thread):
//
//   setURL(non-empty) / play() after a stop or the end:
//                                       loadfile sent; Buffering (6): the media opens
//   reply to our loadfile               tells which playlist entry is ours
//   MPV_EVENT_START_FILE (ours)         Buffering (6)
//   MPV_EVENT_FILE_LOADED               a position asked for while opening is applied; still Buffering
//   MPV_EVENT_PLAYBACK_RESTART          Playing (3), or Paused (2) when paused, or Buffering (6)
//                                       while mpv waits for its cache
//   property paused-for-cache yes / no  Buffering (6) / back to Playing (3) or Paused (2)
//   pause() / play() on an open media   Paused (2) / Playing (3) at once (mpv's own "pause"
//                                       changes only through these calls)
//   MPV_EVENT_SEEK                      no change: the position jumps, the state stays
//   MPV_EVENT_END_FILE, reason EOF      MediaEnded (8)
//   MPV_EVENT_END_FILE, reason STOP     Stopped (1) (stop(); the state changes at the call already)
//   MPV_EVENT_END_FILE, reason ERROR    the mediaError event with mpv's reason, then Stopped (1)
//   a refused loadfile                  the mediaError event, then Stopped (1)
//   MPV_EVENT_END_FILE, QUIT/REDIRECT   no change
//   setURL("")                          Undefined (0): nothing open
//
// Every request goes to mpv asynchronously, so mpv runs them in the order given and the UI never
// waits for it (a synchronous call would overtake requests still queued). Events of a playlist
// entry other than the one opened last come from a media already replaced and change nothing.

namespace {

// Observed properties, told apart by their reply id.
enum : uint64_t { kTimePos = 1, kDuration, kPausedForCache };
// Reply id of seek commands, so a refused seek stops holding the position back.
constexpr uint64_t kSeekReply = 100;
// Reply ids of loadfile commands: this base plus the number of the load.
constexpr uint64_t kLoadReplyBase = uint64_t(1) << 32;

// mpv gives up on a stream that sends nothing for this long, so a dead server ends in the error
// event instead of an endless wait.
constexpr const char* kNetworkTimeoutSeconds = "20";

}  // namespace

MpvMediaControl::MpvMediaControl(QWidget* parent, Options options)
    : MediaControl(parent), options_(std::move(options)) {
  surface_ = new MpvVideoSurface(parent);
  surface_->aboutToGo = [this] { shutDown(); };
  connect(surface_, &MpvVideoSurface::leaveFullScreenRequested, this, [this] { setFullScreen(false); });
}

bool MpvMediaControl::ensureCore() {
  if (mpv_) return true;
  if (coreEnded_ || !surface_) return false;
  coreEnded_ = true;  // one attempt: a core that failed to start is not tried on every media
  QString why;
  lib_ = MpvLibrary::get(&why);
  if (!lib_) {
    qWarning("local player: %s", qPrintable(why));
    return false;
  }
  mpv_ = lib_->create();
  if (!mpv_) return false;
  const QByteArray wid = QByteArray::number(quint64(surface_->winId()));
  // mpv plays what the shell tells it and nothing else: none of the user's mpv configuration,
  // scripts, key bindings, watch-later files or web-site extractors can reach into the shell.
  const std::pair<const char*, const char*> settings[] = {
      {"config", "no"},
      {"load-scripts", "no"},
      {"osc", "no"},
      {"ytdl", "no"},
      {"load-stats-overlay", "no"},
      {"load-osd-console", "no"},
      {"load-auto-profiles", "no"},
      {"input-default-bindings", "no"},
      {"input-builtin-bindings", "no"},
      {"input-vo-keyboard", "no"},
      {"input-cursor", "no"},
      {"input-terminal", "no"},
      {"terminal", "no"},
      {"resume-playback", "no"},
      {"save-position-on-quit", "no"},
      // Pictures into our widget with the output that works everywhere, Xvfb included.
      {"wid", wid.constData()},
      {"vo", "x11"},
      {"hwdec", "no"},
      // The core outlives each media; the window goes when nothing plays.
      {"idle", "yes"},
      {"keep-open", "no"},
      {"force-window", "no"},
      {"cursor-autohide", "no"},
      {"osd-level", "0"},
      {"network-timeout", kNetworkTimeoutSeconds},
  };
  bool ok = true;
  for (const auto& [name, value] : settings) {
    if (lib_->setOptionString(mpv_, name, value) < 0) ok = false;
  }
  const QByteArray audio = options_.audioOutput.toUtf8();
  if (!audio.isEmpty() && lib_->setOptionString(mpv_, "ao", audio.constData()) < 0) ok = false;
  // Refuse to run with a setting missing rather than with the user's configuration in force.
  if (!ok || lib_->initialize(mpv_) < 0) {
    lib_->terminateDestroy(mpv_);
    mpv_ = nullptr;
    return false;
  }
  lib_->observeProperty(mpv_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
  lib_->observeProperty(mpv_, kDuration, "duration", MPV_FORMAT_DOUBLE);
  lib_->observeProperty(mpv_, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
  lib_->setWakeupCallback(mpv_, &MpvMediaControl::wakeup, this);
  coreEnded_ = false;
  if (mute_) setFlag("mute", true);
  if (volume_ != 100) applyVolume();
  return true;
}

MpvMediaControl::~MpvMediaControl() {
  shutDown();
  if (surface_) {
    surface_->aboutToGo = nullptr;
    delete surface_.data();
  }
}

void MpvMediaControl::shutDown() {
  coreEnded_ = true;
  if (!mpv_) return;
  lib_->setWakeupCallback(mpv_, nullptr, nullptr);
  lib_->terminateDestroy(mpv_);
  mpv_ = nullptr;
}

void MpvMediaControl::wakeup(void* self) {
  // Called on one of mpv's threads: only hand over to the UI thread, once per batch of events.
  auto* control = static_cast<MpvMediaControl*>(self);
  if (!control->wakeupQueued_.exchange(true)) {
    QMetaObject::invokeMethod(control, &MpvMediaControl::drainEvents, Qt::QueuedConnection);
  }
}

void MpvMediaControl::drainEvents() {
  wakeupQueued_.store(false);
  while (mpv_) {
    mpv_event* event = lib_->waitEvent(mpv_, 0);
    if (event->event_id == MPV_EVENT_NONE) break;
    handle(*event);
  }
}

MediaControl::PlayState MpvMediaControl::openState() const {
  if (phase_ != Phase::Started) return PlayState::Buffering;
  if (paused_) return PlayState::Paused;
  return waitingForCache_ ? PlayState::Buffering : PlayState::Playing;
}

void MpvMediaControl::handle(const mpv_event& event) {
  switch (event.event_id) {
    case MPV_EVENT_START_FILE: {
      const auto* start = static_cast<const mpv_event_start_file*>(event.data);
      if (phase_ != Phase::Requested || entry_ <= 0 || start->playlist_entry_id != entry_) return;
      phase_ = Phase::Opening;
      setState(PlayState::Buffering);
      return;
    }
    case MPV_EVENT_FILE_LOADED:
      // Ordered after our START_FILE, so only this phase tells it belongs to our media.
      if (phase_ != Phase::Opening) return;
      phase_ = Phase::Loaded;
      if (pendingSeek_ >= 0) {
        seekNow(pendingSeek_);
        pendingSeek_ = -1;
      }
      return;
    case MPV_EVENT_PLAYBACK_RESTART:
      if (phase_ != Phase::Loaded && phase_ != Phase::Started) return;
      phase_ = Phase::Started;
      seekInFlight_ = false;
      setState(openState());
      return;
    case MPV_EVENT_END_FILE: {
      const auto* end = static_cast<const mpv_event_end_file*>(event.data);
      if (entry_ <= 0 || end->playlist_entry_id != entry_) return;
      if (end->reason == MPV_END_FILE_REASON_QUIT || end->reason == MPV_END_FILE_REASON_REDIRECT) return;
      phase_ = Phase::Closed;
      waitingForCache_ = false;
      position_ = 0;
      pendingSeek_ = -1;
      if (end->reason == MPV_END_FILE_REASON_EOF) {
        setState(PlayState::MediaEnded);
      } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
        fail(QString::fromUtf8(lib_->errorString(end->error)));
      } else {
        setState(PlayState::Stopped);
      }
      return;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
      const auto* prop = static_cast<const mpv_event_property*>(event.data);
      const bool open = phase_ == Phase::Loaded || phase_ == Phase::Started;
      if (event.reply_userdata == kTimePos) {
        // Positions of a media being replaced, and the gap while one opens, are not this media's.
        if (open && !seekInFlight_ && prop->format == MPV_FORMAT_DOUBLE) position_ = *static_cast<double*>(prop->data);
      } else if (event.reply_userdata == kDuration) {
        const bool ours = phase_ != Phase::Closed && phase_ != Phase::Requested;
        if (ours && prop->format == MPV_FORMAT_DOUBLE) duration_ = *static_cast<double*>(prop->data);
      } else if (event.reply_userdata == kPausedForCache) {
        waitingForCache_ = open && prop->format == MPV_FORMAT_FLAG && *static_cast<int*>(prop->data) != 0;
        if (phase_ == Phase::Started) setState(openState());
      }
      return;
    }
    case MPV_EVENT_COMMAND_REPLY:
      if (event.reply_userdata == kSeekReply) {
        if (event.error < 0) seekInFlight_ = false;
      } else if (event.reply_userdata == kLoadReplyBase + loadNumber_ && phase_ == Phase::Requested) {
        loadAnswered(event);
      }
      return;
    case MPV_EVENT_SHUTDOWN:
      // The core went away on its own; what was open cannot play on.
      lib_->setWakeupCallback(mpv_, nullptr, nullptr);
      if (phase_ != Phase::Closed) fail(QStringLiteral("the player has ended"));
      phase_ = Phase::Closed;
      return;
    default:
      return;
  }
}

void MpvMediaControl::setState(PlayState state) {
  if (state == state_) return;
  state_ = state;
  emit playStateChanged(state);
}

void MpvMediaControl::fail(const QString& description) {
  emit mediaError(description);
  setState(PlayState::Stopped);
}

void MpvMediaControl::setURL(const QString& url) {
  url_ = url;
  if (url.isEmpty()) {
    closeMedia();
    setState(PlayState::Undefined);
    return;
  }
  startLoad();
}

void MpvMediaControl::startLoad() {
  position_ = 0;
  duration_ = 0;
  pendingSeek_ = -1;
  seekInFlight_ = false;
  waitingForCache_ = false;
  paused_ = !autoStart_;
  // Until mpv answers, no entry is ours: whatever starts or ends meanwhile is an older media's.
  entry_ = 0;
  ++loadNumber_;
  phase_ = Phase::Requested;
  setState(PlayState::Buffering);
  if (!ensureCore()) {
    phase_ = Phase::Closed;
    fail(QStringLiteral("the media player could not be started"));
    return;
  }
  setFlag("pause", paused_);
  const QByteArray target = url_.toUtf8();
  const char* command[] = {"loadfile", target.constData(), "replace", nullptr};
  if (lib_->commandAsync(mpv_, kLoadReplyBase + loadNumber_, command) < 0) {
    phase_ = Phase::Closed;
    fail(QStringLiteral("the media could not be opened"));
  }
}

void MpvMediaControl::loadAnswered(const mpv_event& reply) {
  const auto* answer = static_cast<const mpv_event_command*>(reply.data);
  qint64 entry = 0;
  if (reply.error >= 0 && answer && answer->result.format == MPV_FORMAT_NODE_MAP) {
    const mpv_node_list* map = answer->result.u.list;
    for (int i = 0; i < map->num; ++i) {
      if (qstrcmp(map->keys[i], "playlist_entry_id") == 0 && map->values[i].format == MPV_FORMAT_INT64) {
        entry = map->values[i].u.int64;
      }
    }
  }
  if (entry <= 0) {
    phase_ = Phase::Closed;
    fail(QStringLiteral("the media could not be opened"));
    return;
  }
  entry_ = entry;
}

void MpvMediaControl::closeMedia() {
  // Events still coming for the media that is closed now are stale; so is the answer to a load.
  entry_ = 0;
  ++loadNumber_;
  position_ = 0;
  duration_ = 0;
  pendingSeek_ = -1;
  seekInFlight_ = false;
  waitingForCache_ = false;
  if (phase_ != Phase::Closed && mpv_) {
    const char* command[] = {"stop", nullptr};
    lib_->commandAsync(mpv_, 0, command);
  }
  phase_ = Phase::Closed;
}

void MpvMediaControl::play() {
  if (phase_ == Phase::Closed) {
    // Stopped or at its end: the media opens again from its start.
    if (!url_.isEmpty()) startLoad();
    return;
  }
  paused_ = false;
  setFlag("pause", false);
  if (phase_ == Phase::Started) setState(openState());
}

void MpvMediaControl::pause() {
  if (phase_ == Phase::Closed) return;
  paused_ = true;
  setFlag("pause", true);
  if (phase_ == Phase::Started) setState(openState());
}

void MpvMediaControl::stop() {
  if (phase_ == Phase::Closed) return;
  closeMedia();
  setState(PlayState::Stopped);
}

void MpvMediaControl::setCurrentPosition(double seconds) {
  if (!std::isfinite(seconds)) return;
  if (seconds < 0) seconds = 0;
  switch (phase_) {
    case Phase::Closed:
      return;
    case Phase::Requested:
    case Phase::Opening:
      pendingSeek_ = seconds;
      position_ = seconds;
      break;
    case Phase::Loaded:
    case Phase::Started:
      seekNow(seconds);
      break;
  }
  emit positionJumped(seconds);
}

void MpvMediaControl::seekNow(double seconds) {
  position_ = seconds;
  if (!mpv_) return;
  // Until mpv restarts playback at the new place, the positions it reports are from before the seek.
  seekInFlight_ = true;
  const QByteArray at = QByteArray::number(seconds, 'f', 3);
  const char* command[] = {"seek", at.constData(), "absolute", nullptr};
  if (lib_->commandAsync(mpv_, kSeekReply, command) < 0) seekInFlight_ = false;
}

void MpvMediaControl::setMute(bool on) {
  mute_ = on;
  setFlag("mute", on);
}

void MpvMediaControl::setVolume(int level) {
  volume_ = std::clamp(level, 0, 100);
  applyVolume();
}

void MpvMediaControl::applyVolume() {
  if (!mpv_) return;
  double value = volume_;
  lib_->setPropertyAsync(mpv_, 0, "volume", MPV_FORMAT_DOUBLE, &value);
}

void MpvMediaControl::setFlag(const char* name, bool on) {
  if (!mpv_) return;
  int flag = on ? 1 : 0;
  lib_->setPropertyAsync(mpv_, 0, name, MPV_FORMAT_FLAG, &flag);
}

void MpvMediaControl::setFullScreen(bool on) {
  if (on == fullScreen_ || !surface_) return;
  if (on) {
    QScreen* screen = surface_->screen() ? surface_->screen() : QGuiApplication::primaryScreen();
    home_ = surface_->parentWidget();
    homeGeometry_ = surface_->geometry();
    homeVisible_ = surface_->isVisible();
    // Out of the main window into a window of its own: Qt keeps the same X11 window, so mpv
    // draws on without noticing.
    if (home_) surface_->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    // Covers the screen also where no window manager honours the full-screen request.
    if (screen) surface_->setGeometry(screen->geometry());
    surface_->showFullScreen();
    surface_->raise();
    surface_->activateWindow();
    surface_->setFocus();
  } else {
    if (home_) {
      surface_->setParent(home_, Qt::Widget);
      surface_->setGeometry(homeGeometry_);
      surface_->setVisible(homeVisible_);
    } else {
      surface_->showNormal();
      surface_->setGeometry(homeGeometry_);
    }
    home_.clear();
  }
  fullScreen_ = on;
  emit fullScreenChanged(on);
}
