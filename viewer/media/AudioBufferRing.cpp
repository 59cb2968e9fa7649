// The sound output's 20 x 4096-byte buffers and the audio clock they keep.
#include "viewer/media/AudioBufferRing.h"

#include <algorithm>
#include <cstring>

#include "viewer/media/PlaybackClock.h"

namespace VidarinCore {

// Starts with rate 0, so queuedSeconds reports 0 until a reset gives the real rate.
AudioBufferRing::AudioBufferRing() { reset(0); }

// Gives every buffer back to the writer and clears closed_, so a ring closed earlier takes data
// again.
void AudioBufferRing::reset(int rate) {
  std::lock_guard<std::mutex> g(lock_);
  free_ = kBuffers;
  queued_ = 0;
  partial_ = 0;
  current_ = 0;
  playing_ = 0;
  playOffset_ = 0;
  bytesPerSecond_ = double(rate) * kBytesPerFrame;
  closed_ = false;
}

// Only a buffer filled to all kBufferBytes goes to the device, stamped with the `time` of the
// write that completed it; a remainder waits in partial_. E.g. 1000 held, 5000 written: 3096
// complete the buffer, 1904 are held.
void AudioBufferRing::write(const std::uint8_t* data, int length, double time) {
  while (length > 0 && !closed_) {
    const int fill = partial_;
    const int room = kBufferBytes - fill;
    if (length < room) {
      std::memcpy(data_[current_].data() + fill, data, length);
      partial_ = fill + length;
      return;
    }
    std::memcpy(data_[current_].data() + fill, data, room);
    times_[current_] = time;
    {
      std::unique_lock<std::mutex> g(lock_);
      partial_ = 0;
      --free_;
      queued_ += kBufferBytes;
      // The device has every buffer: wait until it hands one back.
      space_.wait(g, [this] { return free_ > 0 || closed_; });
    }
    // Moving on only once a buffer is free keeps current_ off every buffer the device still reads.
    current_ = (current_ + 1) % kBuffers;
    data += room;
    length -= room;
  }
}

// Plays submitted buffers in order from playing_; each one emptied sets the audio clock to its
// stamp and goes back to the writer. Whatever the queue lacks is filled with silence.
void AudioBufferRing::consume(std::uint8_t* out, int length) {
  std::uint8_t* const start = out;
  bool freed = false;
  std::unique_lock<std::mutex> g(lock_);
  while (length > 0 && free_ < kBuffers) {
    const int n = std::min(length, kBufferBytes - playOffset_);
    g.unlock();  // the writer never touches a submitted buffer
    std::memcpy(out, data_[playing_].data() + playOffset_, n);
    g.lock();
    out += n;
    length -= n;
    playOffset_ += n;
    if (playOffset_ == kBufferBytes) {
      if (clock_) clock_->setAudio(times_[playing_]);
      playing_ = (playing_ + 1) % kBuffers;
      playOffset_ = 0;
      ++free_;
      queued_ -= kBufferBytes;
      freed = true;
    }
  }
  g.unlock();
  if (freed) space_.notify_all();
  volume_.apply(start, static_cast<int>(out - start));
  if (length > 0) std::memset(out, 0, length);
}

// Counts each submitted buffer whole, even the part of playing_ already copied out, plus the held
// partial bytes.
double AudioBufferRing::queuedSeconds() const {
  std::lock_guard<std::mutex> g(lock_);
  if (bytesPerSecond_ <= 0) return 0.0;
  return (queued_ + partial_) / bytesPerSecond_;
}

// True only if every submitted buffer is played within `limit`; a held partial buffer is never
// played, and close makes it false.
bool AudioBufferRing::drain(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> g(lock_);
  space_.wait_for(g, limit, [this] { return free_ == kBuffers || closed_; });
  return free_ == kBuffers && !closed_;
}

// Wakes a writer waiting for a buffer; that write then drops the rest of its data.
void AudioBufferRing::close() {
  {
    std::lock_guard<std::mutex> g(lock_);
    closed_ = true;
  }
  space_.notify_all();
}

int AudioBufferRing::freeBuffers() const {
  std::lock_guard<std::mutex> g(lock_);
  return free_;
}

int AudioBufferRing::queuedBytes() const {
  std::lock_guard<std::mutex> g(lock_);
  return queued_;
}

}  // namespace VidarinCore
