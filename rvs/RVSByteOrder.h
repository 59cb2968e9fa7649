// Little-endian field readers and writers of the RVS wire format.
#pragma once

#include <cstdint>
#include <cstring>

namespace ServerCore {

// For example, bytes 0x34 0x12 read as 0x1234.
inline std::uint16_t readLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t readLe32(const std::uint8_t* p) {
  // Each byte is widened to 32 bits before shifting, so the top byte is never shifted as a plain
  // int.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline double readLeDouble(const std::uint8_t* p) {
  // The low word comes first. memcpy reinterprets the 64 bits as a double without aliasing through
  // a pointer cast.
  const std::uint64_t bits = readLe32(p) | (static_cast<std::uint64_t>(readLe32(p + 4)) << 32);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline void writeLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void writeLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

// This is the inverse of readLeDouble: the double's bits are written lowest byte first.
inline void writeLeDouble(std::uint8_t* p, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) {
    p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}

}  // namespace ServerCore
