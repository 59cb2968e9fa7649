// The playback clocks: the sound's (the master), the time of the last picture shown, and a clock
// that runs from the pictures by wall time when no sound drives playback.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace VidarinCore {

class PlaybackClock {
 public:
  // Start of a run: every clock at 0, no free-running clock.
  void reset();

  // The sound output: the time of the buffer it has just finished playing.
  void setAudio(double seconds);
  double audio() const { return audio_.load(std::memory_order_relaxed); }
  void setVideo(double seconds) { video_.store(seconds, std::memory_order_relaxed); }
  double video() const { return video_.load(std::memory_order_relaxed); }

  // Without sound: picture time `pictureSeconds` is due now, and the clock runs on by wall time.
  void anchor(double pictureSeconds);
  void dropAnchor() { anchored_.store(false, std::memory_order_relaxed); }
  bool anchored() const { return anchored_.load(std::memory_order_relaxed); }

  // The sound's clock when it has started, else the free-running one when anchored, else the time
  // of the last picture shown.
  double current() const;
  // Waits up to `limit` for the sound's clock to start (its first buffer played); true once it has.
  bool waitForSound(std::chrono::milliseconds limit);

  static double wallSeconds();

 private:
  std::atomic<double> audio_{0.0};
  std::atomic<double> video_{0.0};
  std::atomic<bool> anchored_{false};
  std::atomic<double> anchorPicture_{0.0};
  std::atomic<double> anchorWall_{0.0};
  std::mutex lock_;  // only for waiting on the sound's first buffer
  std::condition_variable started_;
};

}  // namespace VidarinCore
