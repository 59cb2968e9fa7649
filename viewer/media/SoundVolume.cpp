// The subscriber's volume as a gain on the 16-bit samples the sound device takes.
#include "viewer/media/SoundVolume.h"

#include <cstring>

namespace VidarinCore {

std::int32_t SoundVolume::gainFor(int level, bool muted) {
  if (muted || level <= 0) return 0;
  if (level >= kMaxLevel) return kUnity;
  const double x = double(level) / kMaxLevel;
  return static_cast<std::int32_t>(x * x * x * kUnity + 0.5);
}

void SoundVolume::apply(std::uint8_t* pcm, int bytes) const {
  const std::int32_t g = gain();
  if (g == kUnity || bytes <= 0) return;
  if (g == 0) {
    std::memset(pcm, 0, std::size_t(bytes));
    return;
  }
  // Samples are native-endian int16, as the device was opened for; memcpy keeps the access legal
  // whatever the buffer's alignment. With a gain below 1 the result always fits.
  constexpr std::int64_t kHalf = std::int64_t(1) << (kFractionBits - 1);
  for (int i = 0; i + 1 < bytes; i += 2) {
    std::int16_t s;
    std::memcpy(&s, pcm + i, 2);
    s = static_cast<std::int16_t>((std::int64_t(s) * g + kHalf) >> kFractionBits);
    std::memcpy(pcm + i, &s, 2);
  }
}

}  // namespace VidarinCore
