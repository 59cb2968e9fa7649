// The volume, channel digits and statistics texts over the picture, and when each goes.
#include "viewer/media/OnScreenOverlay.h"

#include <cstdio>

#include <algorithm>

namespace VidarinCore {

// Muted wins whatever the level; otherwise the level is clamped to 0..100, so 140 gives "Volume
// 100%" and -5 gives "Volume 0%".
std::string OnScreenOverlay::volumeText(int level, bool muted) {
  if (muted) return "Muted";
  return "Volume " + std::to_string(std::clamp(level, 0, 100)) + "%";
}

std::string OnScreenOverlay::digitsText(std::int64_t number, std::int64_t count) {
  if (count <= 0 || number < 0) return {};
  std::string s = std::to_string(number);
  // The padding width is capped at kMaxDigits: (7, 2) pads "7" to "07", a count of 12 pads to at
  // most 9 digits, and a number already longer than the width is never cut.
  const auto width = std::size_t(std::min<std::int64_t>(count, kMaxDigits));
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

void OnScreenOverlay::showVolume(int level, bool muted, Clock::time_point now) {
  std::lock_guard<std::mutex> g(lock_);
  current_.volume = volumeText(level, muted);
  // Each call restarts the two-second window, so repeated presses keep the level on screen.
  volumeUntil_ = now + kVolumeShown;
  changed();
}

void OnScreenOverlay::showDigits(std::int64_t number, std::int64_t count, Clock::time_point now) {
  std::lock_guard<std::mutex> g(lock_);
  current_.digits = digitsText(number, count);
  digitsUntil_ = now + kDigitsShown;
  changed();
}

void OnScreenOverlay::setStatisticsShown(bool shown) {
  std::lock_guard<std::mutex> g(lock_);
  statisticsShown_ = shown;
  // Hiding clears the text so that the next takeChange hands over an overlay without the block.
  if (!shown) current_.statistics.clear();
  changed();
}

void OnScreenOverlay::setStatistics(const std::string& text) {
  std::lock_guard<std::mutex> g(lock_);
  // A refresh that raced with the hiding message must not bring the block back.
  if (!statisticsShown_) return;
  current_.statistics = text;
  changed();
}

void OnScreenOverlay::setRecording(const std::string& text) {
  std::lock_guard<std::mutex> g(lock_);
  // An unchanged text returns early, so a refresh that repeats the same length raises no change.
  if (current_.recording == text) return;
  current_.recording = text;
  changed();
}

std::string OnScreenOverlay::recordingText(std::int64_t lengthMs) {
  // Whole seconds only: 3725000 ms gives "REC 1:02:05", 65000 ms gives "REC 1:05", and a negative
  // length gives "REC 0:00".
  const std::int64_t s = lengthMs < 0 ? 0 : lengthMs / 1000;
  char text[48];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "REC %lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
  else
    std::snprintf(text, sizeof text, "REC %lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return text;
}

void OnScreenOverlay::changed() {
  // Only volume and digits run out; statistics and recording stay until replaced, so with neither
  // timed text shown the expiry goes back to the far future.
  Clock::time_point next = Clock::time_point::max();
  if (!current_.volume.empty()) next = std::min(next, volumeUntil_);
  if (!current_.digits.empty()) next = std::min(next, digitsUntil_);
  nextExpiry_.store(next.time_since_epoch().count(), std::memory_order_relaxed);
  // The expiry is stored before the release store of dirty_, so a reader that acquires dirty_ also
  // sees the new expiry.
  dirty_.store(true, std::memory_order_release);
}

void OnScreenOverlay::expire(Clock::time_point now) {
  bool any = false;
  if (!current_.volume.empty() && now >= volumeUntil_) {
    current_.volume.clear();
    any = true;
  }
  if (!current_.digits.empty() && now >= digitsUntil_) {
    current_.digits.clear();
    any = true;
  }
  if (any) changed();
}

std::optional<OverlayText> OnScreenOverlay::takeChange(Clock::time_point now) {
  // Fast path: nothing set since the last take and no deadline reached, so the lock is skipped.
  if (!dirty_.load(std::memory_order_acquire) &&
      now.time_since_epoch().count() < nextExpiry_.load(std::memory_order_relaxed))
    return std::nullopt;
  std::lock_guard<std::mutex> g(lock_);
  expire(now);
  dirty_.store(false, std::memory_order_relaxed);
  // Setters that leave the overlay as it was last taken, such as a timed text shown and expired
  // between two takes, yield nothing.
  if (current_ == taken_) return std::nullopt;
  taken_ = current_;
  return taken_;
}

}  // namespace VidarinCore
