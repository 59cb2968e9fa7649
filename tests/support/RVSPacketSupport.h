// Helpers of the packet tests: feeding bytes in chunks, building sessions, describing packets.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rvs/RVSPacket.h"
#include "rvs/RVSVInfoPacket.h"

namespace rvstest {

using Bytes = std::vector<std::uint8_t>;

// Feeds `bytes` to `packet` in pieces of `chunk` bytes (0: all at once); the total consumed or -1.
int feed(ServerCore::RVSPacket& packet, const Bytes& bytes, int chunk = 0);

// Parses a whole byte stream into described packets, cutting it where `cuts` says (sorted
// offsets). Stops at the first failure and appends "FAIL"; an unfinished tail appends "PARTIAL".
std::vector<std::string> parseStream(const Bytes& stream, const std::vector<std::size_t>& cuts);

// One line per packet with every field that travelled, payloads as a checksum.
std::string describe(const ServerCore::RVSPacket& packet);

// The wire bytes of a packet.
Bytes wire(ServerCore::RVSPacket& packet);

// A server session: information block, audio and video units of 1 byte to 64 KB (some access
// units split at the 65,535-byte limit), a metadata block and the end of stream.
Bytes makeSession(std::mt19937& random, int units);

// Video information of a 720p H.264 stream with a 1/90000 time base, no configuration bytes.
std::unique_ptr<ServerCore::RVSInfoPackets::RVSVInfoPacket> sampleVideoInfo();

// Sorted random cut offsets into a stream of `size` bytes, pieces of 1 to `maxStep` bytes.
std::vector<std::size_t> randomCuts(std::mt19937& random, std::size_t size, std::size_t maxStep);

Bytes concat(std::initializer_list<Bytes> parts);
Bytes le32(std::uint32_t v);
Bytes leDouble(double v);
Bytes text(const std::string& s);  // the characters and a terminating zero

}  // namespace rvstest
