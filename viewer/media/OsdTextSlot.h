// The on-screen text waiting to be drawn: set by the reading and display threads, taken by the
// display thread with the next picture it presents.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace VidarinCore {

class OsdTextSlot {
 public:
  void set(const std::string& text) {
    std::lock_guard<std::mutex> g(lock_);
    text_ = text;
    pending_ = true;
  }
  bool pending() const { return pending_.load(); }
  // The text if one is waiting; it is drawn once, so it stays on screen only while it is set again.
  std::optional<std::string> take() {
    std::lock_guard<std::mutex> g(lock_);
    if (!pending_) return std::nullopt;
    pending_ = false;
    return text_;
  }

 private:
  std::mutex lock_;
  std::string text_;
  std::atomic<bool> pending_{false};
};

}  // namespace VidarinCore
