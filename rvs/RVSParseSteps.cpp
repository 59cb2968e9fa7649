// Parsing steps shared by the packet parts.
#include "rvs/RVSParseSteps.h"

#include <algorithm>
#include <cstring>

namespace ServerCore {

namespace {
// A part that counted more bytes than it declared has broken its own bookkeeping.
constexpr int kOverrun = -33;
}  // namespace

int feedParts(std::initializer_list<RVSBasePacket*> parts, const std::uint8_t* bytes, int used, int length,
              bool& complete) {
  // complete is cleared first so that every early return reports the packet as incomplete.
  complete = false;
  for (RVSBasePacket* part : parts) {
    // Parts finished in an earlier call are skipped, so the bytes resume at the first unfinished
    // part.
    if (part == nullptr || part->isComplete()) {
      continue;
    }
    // This check runs only before an unfinished part. When the last part ends exactly at `length`,
    // the loop still runs to its end and reports complete.
    if (used >= length) {
      return used;
    }
    const int consumed = part->parse(bytes + used, length - used);
    if (consumed < 0) {
      // Any failure, including copyBody's -33, becomes -1.
      return -1;
    }
    used += consumed;
    // An incomplete part has taken all it could, so later parts wait for the next call.
    if (!part->isComplete()) {
      return used;
    }
  }
  complete = true;
  return used;
}

int collectHeader(std::uint8_t* header, int& held, int size, const std::uint8_t* bytes, int available) {
  // take is clamped at 0 for negative input. Example: with size 6, held 4 and 10 bytes available,
  // it takes 2.
  const int take = std::max(0, std::min(size - held, available));
  std::memcpy(header + held, bytes, static_cast<std::size_t>(take));
  held += take;
  return take;
}

int copyBody(std::uint8_t* body, int& received, int declared, const std::uint8_t* bytes, int available, bool& complete) {
  // Example: with declared 10, received 7 and 5 bytes available, it takes 3 and completes, and the
  // other 2 bytes stay for the next part.
  const int take = std::min(declared - received, available);
  if (take > 0) {
    std::memcpy(body + received, bytes, static_cast<std::size_t>(take));
    received += take;
  }
  if (received > declared) {
    return kOverrun;
  }
  complete = received == declared;
  return std::max(take, 0);
}

}  // namespace ServerCore
