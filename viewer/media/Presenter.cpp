// The display thread: pictures at their time, the text over them, positions and empty rings.
#include "viewer/media/Presenter.h"

#include "viewer/media/Letterbox.h"
#include "viewer/media/Pacing.h"
#include "viewer/media/StageTimes.h"
#include "viewer/media/TrickPlay.h"

namespace VidarinCore {

Presenter::Presenter(FrameRing& ring, BufferGauge& gauge, PlaybackClock& clock, const PlaybackRequest& request,
                     OsdTextSlot& osd, VideoSink& video, PipelineEvents& events, std::function<bool()> soundDrivesClock,
                     PresenterOverlay overlay)
    : ring_(ring),
      gauge_(gauge),
      clock_(clock),
      request_(request),
      osd_(osd),
      video_(video),
      events_(events),
      soundDrivesClock_(std::move(soundDrivesClock)),
      extra_(std::move(overlay)) {}

Presenter::~Presenter() {
  // finish() before join(): the loop only ends when it next checks finished_, which can be up to
  // one wait step away.
  finish();
  join();
}

void Presenter::start() {
  // Starts the thread only when none is running or left unjoined, so a second call does nothing.
  if (!thread_.joinable()) thread_ = std::thread(&Presenter::run, this);
}

void Presenter::finish() { finished_ = true; }

void Presenter::join() {
  if (thread_.joinable()) thread_.join();
}

bool Presenter::refreshOverlay() {
  const auto now = OnScreenOverlay::Clock::now();
  const bool statisticsShown = extra_.overlay.statisticsShown();
  // The statistics block restarts only on the change from hidden to shown, not on every call while
  // it stays shown.
  if (statisticsShown && !statisticsWereShown_) statistics_.restart();
  statisticsWereShown_ = statisticsShown;
  if (statisticsShown && statistics_.due(now))
    extra_.overlay.setStatistics(statistics_.text(extra_.counters, extra_.facts(), clock_.current(), now));
  // takeChange() gives a value only when something changed, so an unchanged overlay costs the
  // output nothing.
  std::optional<OverlayText> change = extra_.overlay.takeChange(now);
  if (!change) return false;
  video_.setOverlay(*change);
  return true;
}

bool Presenter::redrawText() {
  const bool overlayChanged = refreshOverlay();
  // Before any picture of this request there is nothing to draw the text onto, but any overlay
  // change has already gone to the output above.
  if (!pictureShown_) return false;
  if (osd_.pending()) {
    if (auto text = osd_.take()) {
      lastText_ = *text;
      video_.present(lastWidth_, lastHeight_, aspect_, true, &*text);
    }
    // Returns true even when take() found nothing, so the caller skips its wait and loops again at
    // once.
    return true;
  }
  if (!overlayChanged) return false;
  // lastText_ is passed again so a redraw for the overlay alone keeps the trick-play text.
  video_.present(lastWidth_, lastHeight_, aspect_, true, lastText_.empty() ? nullptr : &lastText_);
  return false;  // nothing more is waiting: the caller may wait as usual
}

void Presenter::run() {
  pictureShown_ = false;
  while (!finished_) {
    if (request_.paused) {
      // A free-running clock would run on by wall time; it starts again at the next picture.
      clock_.dropAnchor();
      if (!redrawText()) std::this_thread::sleep_for(kPausedStep);
      continue;
    }
    // While the gauge is buffering, the free-running clock is dropped and the thread waits up to
    // kWaitStep for the gate.
    if (gauge_.isBuffering()) {
      clock_.dropAnchor();
      if (!redrawText()) gauge_.waitUntilOpen(kWaitStep);
      continue;
    }
    if (!ring_.waitForPicture(kEmptyBeforeRebuffer)) {
      if (finished_) break;
      redrawText();
      // A rebuffer happens only at normal speed and after this request showed a picture, so a slow
      // start or trick play never triggers one.
      if (request_.speedStep == 0 && pictureShown_) gauge_.rebuffer(clock_.current());
      // Dropped so the clock anchors again on the next picture and does not run on across the gap.
      clock_.dropAnchor();
      continue;
    }
    const MyFrame* frame = ring_.peek();
    if (!frame) continue;
    // Without sound and outside trick play, the first picture anchors the clock, so that picture
    // is due at once.
    if (!soundDrivesClock_() && !request_.trickPlay && !clock_.anchored()) clock_.anchor(frame->time);
    // With sound driving the clock, both audio and video are still 0 until the first buffer plays.
    if (clock_.current() == 0 && !clock_.anchored()) {
      // Nothing is shown before the sound has played its first buffer.
      if (!redrawText()) clock_.waitForSound(kWaitStep);
      continue;
    }
    show(*frame);
    // The picture leaves the ring only after show() and its pacing wait.
    ring_.advance();
  }
}

void Presenter::show(const MyFrame& frame) {
  pictureShown_ = true;
  if (request_.speedStep != 0) osd_.set(trickText(request_.speedStep));
  const double t = frame.time;
  refreshOverlay();
  // A failed upload counts as dropped; the picture is not presented, and the clock and position
  // keep their last values.
  if (video_.upload(frame) != 0) {
    extra_.counters.add(extra_.counters.picturesDropped);
    return;
  }
  // Set once, from the first picture shown, and kept for later pictures.
  if (aspect_ <= 0.0f) aspect_ = displayAspect(frame.width, frame.height, frame.sarNum, frame.sarDen);
  lastWidth_ = frame.width;
  lastHeight_ = frame.height;
  const std::optional<std::string> text = osd_.take();
  if (text) {
    lastText_ = *text;
  } else {
    // Cleared when there is no text, so later overlay redraws do not bring back stale text.
    lastText_.clear();
  }
  video_.present(frame.width, frame.height, aspect_, true, text ? &*text : nullptr);
  StageTimes::pictureShown();
  extra_.counters.add(extra_.counters.picturesShown);
  if (!request_.trickPlay && isLate(t, clock_.current())) extra_.counters.add(extra_.counters.picturesLate);
  clock_.setVideo(t);
  if (request_.duration > 0) {
    // Posted once per whole second: t = 12.7 posts 12, and the next post comes at 13.
    const int s = static_cast<int>(t);
    if (s != lastPosted_) {
      events_.positionChanged(s);
      lastPosted_ = s;
    }
  }
  PaceDecision pace{true, 0.0};
  if (request_.trickPlay) {
    // In trick play the sound's clock is set to the picture time, so current() follows the
    // pictures.
    clock_.setAudio(t);
    const double now = PlaybackClock::wallSeconds();
    pace.delay = trickPlayDelay(now, lastWall_);
    lastWall_ = now;
  } else {
    // lastWall_ is reset outside trick play, so the first trick-play picture passes 0 as its
    // previous wall time.
    lastWall_ = 0.0;
    pace = adjustDelay(interval_.next(t), t, clock_.current());
  }
  if (!pace.wait) return;
  const int ms = sleepMillis(pace.delay);
  // A new request (the ring is reset) makes the rest of the pause pointless.
  if (ms > 0) ring_.pauseUnlessReset(std::chrono::milliseconds(ms));
}

}  // namespace VidarinCore
