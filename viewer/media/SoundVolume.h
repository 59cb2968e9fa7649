// The subscriber's volume as a gain on the 16-bit samples the sound device takes.
#pragma once

#include <atomic>
#include <cstdint>

namespace VidarinCore {

class SoundVolume {
 public:
  static constexpr int kMaxLevel = 100;
  // Gains are fixed point with this many fraction bits: even level 1 (a millionth) keeps a gain.
  static constexpr int kFractionBits = 24;
  static constexpr std::int32_t kUnity = std::int32_t(1) << kFractionBits;

  // `level` is clamped to 0..100. The curve is cubic in level/100: loudness follows amplitude
  // roughly as a power of 0.6, so a cubic gain gives even steps of loudness along the whole scale
  // (50 is -18 dB, 70 is -9 dB), where a linear gain crowds every audible change into the bottom
  // fifth of it.
  static std::int32_t gainFor(int level, bool muted);

  void set(int level, bool muted) { gain_.store(gainFor(level, muted), std::memory_order_relaxed); }
  std::int32_t gain() const { return gain_.load(std::memory_order_relaxed); }
  // Scales interleaved 16-bit samples in place with the gain of the moment (read once, so one call
  // is never half at one level and half at another). Full volume leaves them untouched; muted and
  // level 0 give exact silence.
  void apply(std::uint8_t* pcm, int bytes) const;

 private:
  std::atomic<std::int32_t> gain_{kUnity};
};

}  // namespace VidarinCore
