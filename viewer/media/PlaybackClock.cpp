// The playback clocks: sound, last picture, and a free-running clock for playback without sound.
#include "viewer/media/PlaybackClock.h"

namespace VidarinCore {

// Only the anchored flag is cleared; the anchor's picture and wall times stay as they are, but
// current() reads them only while the flag is set.
void PlaybackClock::reset() {
  audio_ = 0.0;
  video_ = 0.0;
  anchored_ = false;
}

void PlaybackClock::setAudio(double seconds) {
  // exchange() returns the old value in the same atomic step, so only the change from 0 to a
  // non-zero time wakes waiters; for example 0 then 0.5 notifies, while 0.5 then 0.52 does not.
  const double before = audio_.exchange(seconds, std::memory_order_relaxed);
  if (before == 0.0 && seconds != 0.0) {
    // Notifying under the lock keeps a waiter from missing the wake between its check and its
    // sleep.
    std::lock_guard<std::mutex> g(lock_);
    started_.notify_all();
  }
}

void PlaybackClock::anchor(double pictureSeconds) {
  anchorPicture_ = pictureSeconds;
  anchorWall_ = wallSeconds();
  anchored_ = true;
}

double PlaybackClock::current() const {
  const double a = audio();
  if (a != 0) return a;
  // Anchored at picture 10.0 when the wall clock read 100.0, a call at wall time 100.4 gives 10.4.
  if (anchored()) return anchorPicture_.load() + (wallSeconds() - anchorWall_.load());
  return video();
}

bool PlaybackClock::waitForSound(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> g(lock_);
  // The predicate is checked again on each wake and at the timeout, so the result is whether the
  // sound had started by then.
  return started_.wait_for(g, limit, [this] { return audio() != 0.0; });
}

double PlaybackClock::wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace VidarinCore
