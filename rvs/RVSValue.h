// One typed value of an RVS value list: its type code and the bytes it carries on the wire.
#pragma once

#include <cstdint>

namespace ServerCore {

class RVSValue {
 public:
  // Type codes as they travel in the upper seven bits of a value's header byte.
  enum Type : int {
    kUnknown = -1,
    kInt32 = 10,
    kByte11 = 11,
    kText = 12,
    kDouble = 13,
    kFour14 = 14,
    kByte16 = 16,
    kTwo17 = 17,
    kFour18 = 18,
    kShortBlock = 19,
    kRational = 20,
    kLongBlock = 21,
  };

  // A text value holds at most this many bytes, its terminating zero included.
  static constexpr int kMaxText = 256;

  // A value of a recognised code gets its fixed-size buffer of zeros; any other code gives type -1.
  explicit RVSValue(int type);
  ~RVSValue();
  RVSValue(const RVSValue&) = delete;
  RVSValue& operator=(const RVSValue&) = delete;

  static bool isKnownType(int type);

  int type() const { return type_; }
  // False when a recognised type's buffer could not be allocated.
  bool isValid() const { return valid_; }
  // Bytes of data on the wire: the text length plus its zero for a text, else the buffer size.
  int size() const;
  int bufferSize() const { return size_; }
  std::uint8_t* data() { return buffer_; }
  const std::uint8_t* data() const { return buffer_; }

  // Replaces the buffer with `size` zero bytes (no buffer for 0); false when allocation fails.
  bool resize(int size);

  // Readers: an integer of the value's width (1, 2 or 4 bytes), a double, a rational.
  std::int32_t asInt() const;
  double asDouble() const;
  // A rational needs exactly 8 bytes; anything else reads as 0/0.
  void asRational(std::int32_t& numerator, std::int32_t& denominator) const;
  const char* text() const;

 private:
  int type_ = kUnknown;
  std::uint8_t* buffer_ = nullptr;
  int size_ = 0;
  bool valid_ = true;
};

}  // namespace ServerCore
