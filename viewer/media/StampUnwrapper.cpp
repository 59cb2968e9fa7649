// Widening of 32-bit unit timestamps across the clock's wrap.
#include "viewer/media/StampUnwrapper.h"

namespace VidarinCore {

std::int64_t StampUnwrapper::widen(std::uint32_t stamp) {
  if (!started_) {
    started_ = true;
    last_ = stamp;
    return last_;
  }
  // The step from the previous stamp, taken the short way round the 32-bit circle.
  const auto step = static_cast<std::int32_t>(stamp - static_cast<std::uint32_t>(last_));
  last_ += step;
  return last_;
}

}  // namespace VidarinCore
