// Widens the 32-bit timestamps of one stream's units into a count that keeps rising across the
// wrap of the wire's clock (at 90 kHz it wraps after about 13 hours of a live channel).
#pragma once

#include <cstdint>

namespace VidarinCore {

class StampUnwrapper {
 public:
  // The stamp as a 64-bit count: the one of all values with these low 32 bits that lies nearest
  // the previous stamp, so units a little out of order (pictures in presentation order) stay
  // where they are and a wrap adds 2^32. The first stamp after a reset is taken as it is.
  std::int64_t widen(std::uint32_t stamp);
  // A new request (a seek may jump further than half the clock's range): start afresh.
  void reset() { started_ = false; }

 private:
  bool started_ = false;
  std::int64_t last_ = 0;
};

}  // namespace VidarinCore
