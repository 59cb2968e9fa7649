// The shell's handler of the viewer's notifications.
#include "shell/playback/ViewerNotifications.h"

#include <utility>

#include "shell/model/DesktopNotifier.h"
#include "shell/model/ShellMessages.h"
#include "shell/playback/Advertisements.h"
#include "shell/playback/BitrateRecovery.h"
#include "shell/playback/PlaybackState.h"
#include "shell/playback/StopSequence.h"
#include "shell/playback/StreamReconnect.h"
#include "shell/playback/h264Player.h"
#include "winmsg/Messages.h"

ViewerNotifications::ViewerNotifications(h264Player& viewer, PlaybackState& state, Advertisements& ads,
                                         StopSequence& stop, StreamReconnect& reconnect, BitrateRecovery& recovery,
                                         ShellMessages& messages, DesktopNotifier& desktop, QObject* parent)
    : QObject(parent), viewer_(viewer), state_(state), ads_(ads), stop_(stop), reconnect_(reconnect),
      recovery_(recovery), messages_(messages), desktop_(desktop) {
  // The reconnect passes the position it saved at the break; the recovery restarts from wherever
  // the viewer is now.
  reconnect_.restart = [this](qint64 position) { restartOnCurrentServer(position); };
  recovery_.restart = [this] { restartOnCurrentServer(viewer_.currentPosition()); };
}

void ViewerNotifications::restartOnCurrentServer(qint64 position) {
  // A looping file of known length ignores the position and goes to where the time of day puts it;
  // otherwise a positive position resumes there and zero loads the address from its start.
  if (state_.playlist && state_.endofmovie > 0) {
    restartLoopAtTimeOfDay();
  } else if (position > 0) {
    viewer_.loadContentEx(state_.decrypted_url, position);
  } else {
    viewer_.loadContent(state_.decrypted_url);
  }
}

void ViewerNotifications::handle(quint64 message, qint64 wParam, qint64 /*lParam*/) {
  switch (message) {
    case winmsg::WM_VIEWER_DURATION:
      onDuration(wParam);
      break;
    case winmsg::WM_VIEWER_TIMESHIFT_MEMORY_ONLY:
      messages_.showMessage(QStringLiteral(
          "The cache folder cannot take the paused channel: only the last minutes are kept, in memory."));
      break;
    case winmsg::WM_VIEWER_POSITION:
      viewer_.setCurrentPosition(wParam);
      break;
    case winmsg::WM_VIEWER_STREAM_ENDED:
      // No reason is given, so if the reconnect declines and did not give up, the stop runs
      // without a message box.
      streamBroke({});
      break;
    case winmsg::WM_VIEWER_ACTIVE:
      if (wParam == 1) reconnect_.opened();
      break;
    case winmsg::WM_VIEWER_FINISHED:
      onFinished();
      break;
    case winmsg::WM_VIEWER_BANDWIDTH:
      onBandwidth(wParam);
      break;
    default:
      break;  // the start notice is the launcher's
  }
}

void ViewerNotifications::onDuration(qint64 seconds) {
  // Any duration notice, an advertisement's too, clears the low-bandwidth count.
  lowBandwidthCount_ = 0;
  viewer_.setDuration(seconds);
  // The programme's length comes only from the programme's own viewer: an advertisement's would
  // later make an interval advertisement look like the programme's end.
  if (state_.endofmovie == 0 && !state_.ad_playing) {
    state_.endofmovie = seconds;
    if (state_.playlist) {
      // The recorded start is cleared on this first notice, so it can spare at most one viewer a
      // restart.
      const TimeOfDayStart placed = std::exchange(timeOfDayStart_, {});
      if (seconds > 0) {
        loopLengths_.insert(state_.decrypted_url, seconds);
        // Started at the time of day for this very length: already where it belongs.
        const bool inPlace = placed.address == state_.decrypted_url && placed.length == seconds &&
                             viewer_.currentUrl() == placed.address && viewer_.startPosition() == placed.position;
        // Otherwise the file is started again where the time of day puts it, now that its length
        // is known.
        if (!inPlace) restartLoopAtTimeOfDay();
      } else {
        state_.playlist = false;  // a looping file without a length plays as a live channel
      }
    }
  }
}

void ViewerNotifications::restartLoopAtTimeOfDay() {
  viewer_.loadContentEx(state_.decrypted_url, loopPosition(state_.endofmovie));
}

qint64 ViewerNotifications::loopPosition(qint64 length) {
  const QTime now = clock_();
  // At 10:00:00 this is 36000: a length of 3600 gives position 0, a length of 50000 gives 36000.
  // Every caller passes a positive length, which the modulo needs.
  daySeconds_ = qint64(now.hour()) * 3600 + now.minute() * 60 + now.second();
  return daySeconds_ > length ? daySeconds_ % length : daySeconds_;
}

std::optional<qint64> ViewerNotifications::timeOfDayStart(const QString& address) {
  const qint64 length = loopLengths_.value(address, 0);
  if (length <= 0) return std::nullopt;
  // Recorded so that the duration notice of the viewer started here can show it is already in
  // place.
  timeOfDayStart_ = {address, length, loopPosition(length)};
  return timeOfDayStart_.position;
}

void ViewerNotifications::onFinished() {
  const qint64 duration = viewer_.duration();
  // When the advertisements take the end as theirs, nothing more happens here.
  if (ads_.finished(duration)) return;
  // Only an end whose duration matches the programme's length counts; any other end is ignored.
  if (state_.endofmovie == duration && state_.playlist) {
    viewer_.loadContent(state_.decrypted_url);  // the looping file starts again
    return;
  }
  if (state_.endofmovie == duration) endPlayback();
}

void ViewerNotifications::onBandwidth(qint64 low) {
  if (!state_.ladder.adaptive || low != 1) return;
  recovery_.lowNotice();
  // With two notices per switch, the second notice switches and the count starts again at zero.
  if (++lowBandwidthCount_ < kNoticesPerSwitch) return;
  lowBandwidthCount_ = 0;
  if (!state_.ladder.stepDown()) return;  // no server left: the running viewer goes on
  // The new address is kept at once, so a later reconnect or recovery restart uses it even if the
  // popup does not restart.
  state_.decrypted_url = state_.ladder.address();
  recovery_.switchedDown();
  const QString bitrate = state_.ladder.bitrate();
  // The run is captured so the popup's callback can tell whether playback moved on meanwhile.
  const quint64 run = viewer_.runNumber();
  messages_.popup(QStringLiteral("Bandwith low - switching to ") + bitrate + QStringLiteral("kbps"), [this, run] {
    // Playback stopped or moved on while the message showed: the switch is no longer wanted.
    if (viewer_.runNumber() != run || viewer_.PlayerCurrentStatus() != h264Player::Status::Playing) return;
    // An advertisement plays: its end brings the programme back on the new server, where it was.
    if (state_.ad_playing) return;
    const bool looping = state_.playlist && state_.endofmovie > 0;
    if (looping || state_.playing.isLiveChannel()) {
      restartOnCurrentServer(0);
    } else if (state_.playing.isOnDemand() && viewer_.currentPosition() > kRestartAfterSeconds) {
      restartOnCurrentServer(viewer_.currentPosition());
    }
  });
}

void ViewerNotifications::endPlayback() { stop_.run(); }

void ViewerNotifications::viewerLost(const QString& why) { streamBroke(why); }

void ViewerNotifications::streamBroke(const QString& why) {
  if (reconnect_.streamBroke()) return;
  const QString title = state_.video_name;  // the stop sequence forgets it
  stop_.run();
  // Giving up earns a desktop notice and a message box; a declined break with a reason shows only
  // that reason, and one without a reason shows nothing.
  if (reconnect_.gaveUp()) {
    desktop_.notify(DesktopNotifier::Event::ProviderUnreachable, QStringLiteral("The provider cannot be reached"),
                    QStringLiteral("%1 stopped: its stream did not come back. Choose it again in the guide.")
                        .arg(title.isEmpty() ? QStringLiteral("What played") : title));
    messages_.messageBox(QStringLiteral("The stream did not come back. Please choose the title again in the guide."), {});
  } else if (!why.isEmpty()) {
    messages_.messageBox(why + QStringLiteral(" Please choose the title again in the guide."), {});
  }
}
