// Answers the transport calls and property reads from the playback.
#include "shell/desktop/MprisPlayerAdaptor.h"

#include <algorithm>
#include <cmath>

#include "shell/desktop/MprisService.h"

namespace {

using State = DesktopPlayback::State;

bool loaded(const DesktopPlayback& p) { return p.state() != State::Idle; }

}  // namespace

// Signals are not relayed from the service automatically; Seeked goes out only where the service
// emits it.
MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), service_(service) {
  setAutoRelaySignals(false);
}

QString MprisPlayerAdaptor::playbackStatus() const { return service_->readNow().status; }

QVariantMap MprisPlayerAdaptor::metadata() const { return service_->readNow().metadata(); }

double MprisPlayerAdaptor::volume() const { return service_->readNow().volume; }

// Read straight from the playback rather than through readNow, because the position moves on
// without a changed signal. Milliseconds times 1000 give microseconds: 2500 ms answers 2500000. A
// negative position answers 0, and so does an idle playback.
qlonglong MprisPlayerAdaptor::position() const {
  const DesktopPlayback* p = service_->playback();
  if (!p || !loaded(*p)) return 0;
  return std::max<qint64>(p->positionMs(), 0) * 1000;
}

bool MprisPlayerAdaptor::canGoNext() const { return service_->readNow().canGoNext; }

bool MprisPlayerAdaptor::canGoPrevious() const { return service_->readNow().canGoPrevious; }

bool MprisPlayerAdaptor::canPlay() const { return service_->readNow().canPlay; }

bool MprisPlayerAdaptor::canPause() const { return service_->readNow().canPause; }

void MprisPlayerAdaptor::setVolume(double volume) {
  // Non-finite values are dropped and the rest are clamped, so 1.5 becomes 1.0 and -0.2 becomes
  // 0.0. Whether the playback offers a volume is checked only when the queued action runs.
  if (!std::isfinite(volume)) return;
  const double v = std::clamp(volume, 0.0, 1.0);
  later([](const DesktopPlayback& p) { return p.volume().has_value(); }, [v](DesktopPlayback& p) { p.setVolume(v); });
}

void MprisPlayerAdaptor::Next() {
  later([](const DesktopPlayback& p) { return loaded(p) && p.canGoNext(); }, [](DesktopPlayback& p) { p.next(); });
}

void MprisPlayerAdaptor::Previous() {
  later([](const DesktopPlayback& p) { return loaded(p) && p.canGoPrevious(); },
        [](DesktopPlayback& p) { p.previous(); });
}

void MprisPlayerAdaptor::Pause() {
  later([](const DesktopPlayback& p) { return p.state() == State::Playing; }, [](DesktopPlayback& p) { p.pause(); });
}

void MprisPlayerAdaptor::PlayPause() {
  later(loaded, [](DesktopPlayback& p) { p.playPause(); });
}

void MprisPlayerAdaptor::Stop() {
  later([](const DesktopPlayback& p) { return p.state() == State::Playing || p.state() == State::Paused; },
        [](DesktopPlayback& p) { p.stop(); });
}

void MprisPlayerAdaptor::Play() {
  later([](const DesktopPlayback& p) { return p.state() == State::Stopped || p.state() == State::Paused; },
        [](DesktopPlayback& p) { p.play(); });
}

bool MprisPlayerAdaptor::canSeek() const { return service_->readNow().canSeek; }

void MprisPlayerAdaptor::Seek(qlonglong offset) {
  // Integer division truncates toward zero. An offset of -1999 µs becomes -1 ms, and any offset
  // smaller than 1000 µs becomes 0 and is ignored.
  const qint64 ms = offset / 1000;
  if (ms == 0) return;
  later([](const DesktopPlayback& p) { return loaded(p) && p.canSeek(); }, [ms](DesktopPlayback& p) { p.seekBy(ms); });
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
  // A position for another track, or outside this one, is ignored as the interface asks.
  if (position < 0 || trackId.path() != service_->readNow().trackPath) return;
  // The target is turned into a relative jump from the position at run time. With a target of
  // 60000000 µs and a position of 45000 ms, the jump is +15000 ms. A target past the length is
  // dropped; while the length is 0, only a target of 0 passes.
  const qint64 target = position / 1000;
  later([target](const DesktopPlayback& p) { return loaded(p) && p.canSeek() && target <= p.lengthMs(); },
        [target](DesktopPlayback& p) { p.seekBy(target - p.positionMs()); });
}

// Accepted and ignored, matching the empty URI scheme list of the root adaptor.
void MprisPlayerAdaptor::OpenUri(const QString&) {}

void MprisPlayerAdaptor::later(std::function<bool(const DesktopPlayback&)> allowed,
                               std::function<void(DesktopPlayback&)> action) {
  // Without a playback the call is dropped. Otherwise the guard and the action both run on the
  // state at dispatch time, not at call time. Because the call is queued on the playback object
  // itself, it is discarded if that object is destroyed before the event loop reaches it.
  DesktopPlayback* playback = service_->playback();
  if (!playback) return;
  QMetaObject::invokeMethod(
      playback,
      [playback, allowed = std::move(allowed), action = std::move(action)] {
        if (allowed(*playback)) action(*playback);
      },
      Qt::QueuedConnection);
}
