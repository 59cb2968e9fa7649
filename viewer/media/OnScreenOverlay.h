// What the picture carries beside the trick-play text: the volume for a moment, the channel number
// being typed, and the statistics block. The shell's messages set it on the main thread; the
// display thread takes each change and hands it to the picture output.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace VidarinCore {

struct OverlayText {
  std::string volume;      // "Volume 40%" or "Muted"; empty: not shown
  std::string digits;      // the channel number typed so far, leading zeros kept
  std::string statistics;  // lines separated by '\n'
  std::string recording;   // "REC 1:05" while the channel is recorded
  bool empty() const { return volume.empty() && digits.empty() && statistics.empty() && recording.empty(); }
  bool operator==(const OverlayText&) const = default;
};

class OnScreenOverlay {
 public:
  using Clock = std::chrono::steady_clock;
  // The level stays this long after the last change.
  static constexpr auto kVolumeShown = std::chrono::seconds(2);
  // The digits go by themselves this long after the last message, in case the shell goes quiet.
  static constexpr auto kDigitsShown = std::chrono::seconds(3);
  // A channel number has no more digits than this; more is nonsense and is cut to it.
  static constexpr int kMaxDigits = 9;

  static std::string volumeText(int level, bool muted);
  // `number` written with at least `count` digits: (7, 2) is "07". Empty for a count of 0 or less
  // or a negative number.
  static std::string digitsText(std::int64_t number, std::int64_t count);

  void showVolume(int level, bool muted, Clock::time_point now = Clock::now());
  // A count of 0 or less takes the number off the picture.
  void showDigits(std::int64_t number, std::int64_t count, Clock::time_point now = Clock::now());
  void setStatisticsShown(bool shown);
  // The recording's mark and length ("REC 1:05"), or empty when nothing is recorded.
  void setRecording(const std::string& text);
  static std::string recordingText(std::int64_t lengthMs);
  bool statisticsShown() const { return statisticsShown_.load(std::memory_order_relaxed); }
  // The latest statistics text (display thread, while shown).
  void setStatistics(const std::string& text);

  // The display thread, before each picture or redraw: the overlay as it stands at `now` when it
  // differs from the one taken last, else nothing. With nothing changed and nothing due to expire
  // it is two atomic loads and no lock.
  std::optional<OverlayText> takeChange(Clock::time_point now = Clock::now());

 private:
  void changed();  // under the lock
  void expire(Clock::time_point now);  // under the lock

  std::mutex lock_;
  OverlayText current_;
  OverlayText taken_;
  Clock::time_point volumeUntil_{};
  Clock::time_point digitsUntil_{};
  std::atomic<bool> dirty_{false};
  // Earliest moment something shown runs out; the far future when nothing does.
  std::atomic<Clock::rep> nextExpiry_{Clock::time_point::max().time_since_epoch().count()};
  std::atomic<bool> statisticsShown_{false};
};

}  // namespace VidarinCore
