// Where written packets go: one `send` per piece, like a socket's send-everything call.
#pragma once

#include <cstdint>
#include <vector>

namespace ServerCore {

class RVSSink {
 public:
  virtual ~RVSSink() = default;
  // Sends all `length` bytes; returns `length`, or -1 when the send failed.
  virtual int send(const std::uint8_t* bytes, int length) = 0;
};

// Collects written packets in memory: the server batches its sends, tests read the wire bytes.
class RVSBufferSink : public RVSSink {
 public:
  int send(const std::uint8_t* bytes, int length) override {
    if (length < 0) {
      return -1;
    }
    bytes_.insert(bytes_.end(), bytes, bytes + length);
    return length;
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  void clear() { bytes_.clear(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace ServerCore
