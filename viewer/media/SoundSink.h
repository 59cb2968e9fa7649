// Where decoded sound goes: the sound device, or nothing in headless runs.
#pragma once

#include <cstdint>

namespace VidarinCore {

class PlaybackClock;

class SoundSink {
 public:
  virtual ~SoundSink() = default;
  // Opens the device for 16-bit stereo at `sampleRate`; false when there is no device.
  virtual bool open(int sampleRate) = 0;
  virtual bool isOpen() const = 0;
  // Where the time of each finished buffer goes (the sound's clock).
  virtual void setClock(PlaybackClock* clock) = 0;
  virtual void write(const std::uint8_t* data, int length, double time) = 0;
  virtual bool hasEnoughQueued() const = 0;
  // Returns once everything written has been played (or the device is gone).
  virtual void drain() = 0;
  // Releases a writer blocked on full buffers for good (shutting down).
  virtual void abort() = 0;
  // Level 0..100 and mute; takes effect within a device period, whether open yet or not.
  virtual void setVolume(int level, bool muted) = 0;
  // Holds the device where it is (nothing played, the clock stands) or lets it go on.
  virtual void setPaused(bool) {}
};

// No device: every open fails, so playback runs on the video clock alone.
class NullSoundSink : public SoundSink {
 public:
  bool open(int) override { return false; }
  bool isOpen() const override { return false; }
  void setClock(PlaybackClock*) override {}
  void write(const std::uint8_t*, int, double) override {}
  bool hasEnoughQueued() const override { return false; }
  void drain() override {}
  void abort() override {}
  void setVolume(int, bool) override {}
};

}  // namespace VidarinCore
