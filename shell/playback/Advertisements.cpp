// Advertisements of an on-demand title: armed when the title starts, started by the advertisement
// timer in place of the programme, and ended by the viewer's finished notice.
#include "shell/playback/Advertisements.h"

#include <algorithm>
#include <limits>

#include "shell/playback/PlaybackState.h"
#include "shell/playback/h264Player.h"
#include "shell/session/ControlBarModel.h"

namespace {
// Clamps the seconds to between 0 and 2147483 (the int maximum divided by 1000), so a negative
// interval gives 0 and the seconds times 1000 still fit in an int.
int timerSeconds(qint64 seconds) { return int(std::clamp<qint64>(seconds, 0, std::numeric_limits<int>::max() / 1000)); }
}  // namespace

Advertisements::Advertisements(PlaybackState& state, h264Player& viewer, ControlBarModel& bar,
                               std::function<bool()> localPlayerHasItem, QObject* parent)
    : QObject(parent), state_(state), viewer_(viewer), bar_(bar), localPlayerHasItem_(std::move(localPlayerHasItem)) {
  connect(&adtimer1_, &ExtTimer::Timer, this, &Advertisements::onTimer);
}

// Clears the playing flag and endofmovie first. With no advertisements left, the timer stops and
// ad_status is cleared, so finished() returns false at once.
void Advertisements::arm() {
  state_.ad_playing = false;
  state_.endofmovie = 0;
  emit changed();
  if (state_.ad_number == 0) {
    adtimer1_.setEnabled(false);
    state_.ad_status = false;
    return;
  }
  const bool vod = state_.playing.isOnDemand();
  // A pre-roll fires one second after the title starts. An interval advertisement ("0") waits
  // ad_interval seconds instead.
  if (vod && state_.ad_preroll == QLatin1String("1")) {
    adtimer1_.setSeconds(1);
  } else if (vod && state_.ad_preroll == QLatin1String("0")) {
    adtimer1_.setSeconds(timerSeconds(state_.ad_interval));
  } else {
    return;  // a channel, or neither kind: what was armed before stays as it is
  }
  state_.ad_status = true;
  adtimer1_.setEnabled(true);
}

void Advertisements::onTimer() {
  // Nothing starts while an advertisement plays, when none are left, or while the local player
  // holds a title. The timer then keeps running.
  if (!state_.ad_playing && state_.ad_number > 0 && !localPlayerHasItem_()) {
    --state_.ad_number;
    // For an interval advertisement, the bar is hidden and the programme's position saved, so
    // finished() can resume it there with loadContentEx.
    if (state_.ad_preroll == QLatin1String("0")) {
      bar_.setSlashVisible(false);
      bar_.setButtonsVisible(false);
      state_.lastvideoposition = viewer_.currentPosition();
      viewer_.stopPlaying();
    }
    viewer_.loadContent(state_.commercial_url);
    state_.ad_playing = true;
    // The timer stays off until finished() hands back and restartInterval() arms it again.
    adtimer1_.setEnabled(false);
    emit changed();
  } else if (state_.ad_number == 0) {
    adtimer1_.setEnabled(false);
  }
}

void Advertisements::restartInterval() {
  adtimer1_.setSeconds(timerSeconds(state_.ad_interval));
  adtimer1_.setEnabled(true);
}

// Returns false while no advertisements are armed, leaving the finished stream to the caller.
bool Advertisements::finished(qint64 finishedDuration) {
  if (!state_.ad_status) return false;
  if (state_.ad_preroll == QLatin1String("1")) {
    state_.ad_playing = false;
    if (state_.ad_number == 0) state_.ad_status = false;
    emit changed();
    viewer_.loadContent(state_.decrypted_url);
    if (state_.ad_number > 0) restartInterval();
    // After the pre-roll, ad_preroll becomes "0", so any later timer shot takes the interval path
    // that saves and restores the position.
    state_.ad_preroll = QStringLiteral("0");
    return true;
  }
  // Hands back only when finishedDuration is below endofmovie, which arm() sets to 0.
  if (finishedDuration < state_.endofmovie) {
    bar_.setSlashVisible(true);
    bar_.setButtonsVisible(true);
    state_.ad_playing = false;
    if (state_.ad_number == 0) state_.ad_status = false;
    emit changed();
    viewer_.loadContentEx(state_.decrypted_url, state_.lastvideoposition);
    if (state_.ad_number >= 1) restartInterval();
    return true;
  }
  return false;
}
