// Helpers of the packet tests: chunked feeding, session building and packet descriptions.
#include "tests/support/RVSPacketSupport.h"

#include <cstring>
#include <memory>
#include <sstream>

namespace rvstest {

using namespace ServerCore;
using namespace ServerCore::RVSInfoPackets;

// Stops offering bytes as soon as the packet reports complete, so the result is what that one
// packet consumed. With chunk 0 the whole buffer goes in one call; max(total, 1) only keeps the
// step positive. Example: 10 bytes with chunk 4 are offered as 4, 4, 2.
int feed(RVSPacket& packet, const Bytes& bytes, int chunk) {
  const int total = static_cast<int>(bytes.size());
  const int step = chunk <= 0 ? std::max(total, 1) : chunk;
  int used = 0;
  // offset follows used, so each piece starts right after the last byte the packet took.
  for (int offset = 0; offset < total && !packet.isComplete(); offset = used) {
    const int n = std::min(step, total - offset);
    const int r = packet.parse(bytes.data() + offset, n);
    if (r < 0) {
      return -1;
    }
    used += r;
    // Taking fewer bytes than offered is allowed only once the packet completes in that piece.
    if (r < n && !packet.isComplete()) {
      return -1;  // an incomplete packet must take everything it is offered
    }
  }
  return used;
}

// Each cut ends one arrival of bytes, as separate socket reads would. One packet object is reused,
// and partial state carries from one piece to the next.
std::vector<std::string> parseStream(const Bytes& stream, const std::vector<std::size_t>& cuts) {
  std::vector<std::string> out;
  RVSPacket packet;
  std::size_t start = 0;
  std::vector<std::size_t> ends = cuts;
  // The stream size is the last end, so bytes after the last cut are fed too.
  ends.push_back(stream.size());
  for (std::size_t end : ends) {
    // Bytes left over after a complete packet go to the next packet, as a receiver does.
    while (start < end) {
      const int r = packet.parse(stream.data() + start, static_cast<int>(end - start));
      if (r < 0) {
        out.push_back("FAIL");
        return out;
      }
      start += static_cast<std::size_t>(r);
      if (!packet.isComplete()) {
        // A packet that is still incomplete but did not take its whole piece is reported as STUCK.
        if (start != end) {
          out.push_back("STUCK");
          return out;
        }
        // Waits for the next piece with the packet's partial state kept.
        break;
      }
      out.push_back(describe(packet));
      packet.reset();
    }
  }
  // A non-negative sequence once all bytes are fed is read as a packet begun but not finished.
  if (packet.sequence() >= 0) {
    out.push_back("PARTIAL");
  }
  return out;
}

namespace {

// 32-bit FNV-1a. An empty payload gives the starting value 2166136261.
std::uint32_t checksum(const std::uint8_t* bytes, int length) {
  std::uint32_t h = 2166136261u;
  for (int i = 0; i < length; ++i) {
    h = (h ^ bytes[i]) * 16777619u;
  }
  return h;
}

}  // namespace

// Fields are printed in a fixed order, with payloads and configuration bytes as length and
// checksum. Two packets therefore give equal text when their fields agree and their payloads agree
// up to the checksum.
std::string describe(const RVSPacket& packet) {
  std::ostringstream s;
  s << "seq=" << packet.sequence();
  if (const RVSPacketO* info = packet.info()) {
    s << " info(flags=" << info->flags() << " eos=" << info->endOfStream();
    if (const RVSOInfoPacket* o = info->programme()) s << " dur=" << o->duration() << " t=" << o->trailing();
    if (const RVSMInfoPacket* m = info->metadata()) s << " meta=" << m->length() << ":" << checksum(m->data(), m->length());
    if (const RVSVInfoPacket* v = info->video()) {
      s << " v=" << v->timeBase() << "," << v->timeBaseNum() << "/" << v->timeBaseDen() << "," << v->integer2() << ","
        << v->integer3() << "," << v->decoderTimeBaseNum() << "/" << v->decoderTimeBaseDen() << ","
        << v->rational5Num() << "/" << v->rational5Den() << "," << v->bitsPerSample() << "," << v->bFrameDelay()
        << ",cfg" << v->configLength() << ":" << checksum(v->config(), v->configLength()) << "," << v->trailing();
    }
    if (const RVSAInfoPacket* a = info->audio()) {
      s << " a=" << a->timeBase() << "," << a->sampleRate() << "," << a->bitsPerSample() << ",cfg" << a->configLength()
        << ":" << checksum(a->config(), a->configLength()) << "," << a->codecSelector();
    }
    s << ")";
  }
  if (const RVSPacketBaseMultimedia* v = packet.video()) {
    s << " video(" << v->length() << "@" << v->timestamp() << ":" << checksum(v->payload(), v->length()) << ")";
  }
  if (const RVSPacketBaseMultimedia* a = packet.audio()) {
    s << " audio(" << a->length() << "@" << a->timestamp() << ":" << checksum(a->payload(), a->length()) << ")";
  }
  if (const RVSPacketC* c = packet.command()) {
    s << " cmd(" << c->sequence() << "," << c->code() << "," << c->values().count() << ")";
  }
  return s.str();
}

// Serialises into an in-memory sink. A negative write result gives an empty vector.
Bytes wire(RVSPacket& packet) {
  RVSBufferSink sink;
  if (packet.write(sink) < 0) {
    return {};
  }
  return sink.bytes();
}

// All bytes come from the caller's generator, so the same seed gives the same session. The session
// has an information packet with sequence 1 (duration 42.5, the sample video with 300 random
// configuration bytes, and AAC audio at 48000 Hz), then `units` media packets with one metadata
// packet after unit units/2, then an end-of-stream packet with sequence 1.
Bytes makeSession(std::mt19937& random, int units) {
  Bytes out;
  auto append = [&](RVSPacket& p) {
    const Bytes b = wire(p);
    out.insert(out.end(), b.begin(), b.end());
  };
  {
    RVSPacket p;
    p.setSequence(1);
    auto info = std::make_unique<RVSPacketO>();
    auto programme = std::make_unique<RVSOInfoPacket>();
    programme->setDuration(42.5);
    auto video = sampleVideoInfo();
    Bytes config(300);
    for (auto& b : config) b = static_cast<std::uint8_t>(random());
    video->setConfig(config.data(), static_cast<int>(config.size()));
    auto audio = std::make_unique<RVSAInfoPacket>(true);
    audio->setTimeBase(1, 48000);
    audio->setSampleRate(48000);
    audio->setBitsPerSample(16);
    const std::uint8_t asc[] = {0x11, 0x90};
    audio->setConfig(asc, 2);
    audio->setCodecSelector(RVSAInfoPacket::kCodecAAC);
    info->setProgramme(std::move(programme));
    info->setVideo(std::move(video));
    info->setAudio(std::move(audio));
    p.setInfo(std::move(info));
    append(p);
  }
  // Video payloads run from 1 to 65535 bytes.
  std::uniform_int_distribution<int> size(1, 65535);
  std::uint32_t timestamp = 0;
  for (int i = 0; i < units; ++i) {
    RVSPacket p;
    p.setSequence(static_cast<int>(random() % 16));
    auto unit = std::make_unique<RVSPacketBaseMultimedia>();
    // Units 0, 5, 10, … are audio of 0 to 699 bytes, so empty payloads are included. All other
    // units are video.
    Bytes payload(static_cast<std::size_t>(i % 5 == 0 ? static_cast<int>(random() % 700) : size(random)));
    for (auto& b : payload) b = static_cast<std::uint8_t>(random());
    unit->setPayload(payload.data(), static_cast<int>(payload.size()));
    unit->setTimestamp(timestamp);
    // Audio units do not advance the clock. Video at i = 7 leaves it unchanged, so unit 8 shares
    // unit 7's timestamp.
    if (i % 5 == 0) {
      p.setAudio(std::move(unit));
    } else {
      p.setVideo(std::move(unit));
      if (i % 7 != 0) timestamp += 3600;  // every seventh unit continues the previous access unit
    }
    append(p);
    // With units = 0 the loop never runs and no metadata packet is written. With units = 1 it
    // follows unit 0. The metadata packet gets no sequence.
    if (i == units / 2) {
      RVSPacket m;
      auto info = std::make_unique<RVSPacketO>();
      auto meta = std::make_unique<RVSMInfoPacket>();
      const char* note = "title=Sample";
      // strlen leaves out the terminating zero.
      meta->setData(reinterpret_cast<const std::uint8_t*>(note), static_cast<std::int32_t>(std::strlen(note)));
      info->setMetadata(std::move(meta));
      m.setInfo(std::move(info));
      append(m);
    }
  }
  RVSPacket end;
  end.setSequence(1);
  auto info = std::make_unique<RVSPacketO>();
  info->setEndOfStream(true);
  end.setInfo(std::move(info));
  append(end);
  return out;
}

// Sets no configuration bytes; makeSession adds its own.
std::unique_ptr<RVSVInfoPacket> sampleVideoInfo() {
  auto video = std::make_unique<RVSVInfoPacket>();
  video->setTimeBase(1, 90000);
  video->setIntegers(1280, 720);
  video->setDecoderTimeBase(1, 25);
  video->setRational5(1, 1);
  video->setBitsPerSample(8);
  video->setBFrameDelay(2);
  return video;
}

// Offsets strictly increase inside (0, size). Each gap, including the last one up to size, is 1 to
// maxStep bytes. maxStep must be at least 1. Example: size 10 with steps 4, 4, 3 gives cuts 4 and
// 8.
std::vector<std::size_t> randomCuts(std::mt19937& random, std::size_t size, std::size_t maxStep) {
  std::vector<std::size_t> cuts;
  std::uniform_int_distribution<std::size_t> step(1, maxStep);
  for (std::size_t at = step(random); at < size; at += step(random)) cuts.push_back(at);
  return cuts;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Least significant byte first: 0x01020304 gives 04 03 02 01.
Bytes le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// Copies the double's bit pattern and emits it low byte first, whatever the host byte order.
Bytes leDouble(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  Bytes out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  return out;
}

// Example: "ab" gives 'a', 'b', 0.
Bytes text(const std::string& s) {
  Bytes out(s.begin(), s.end());
  out.push_back(0);
  return out;
}

}  // namespace rvstest
