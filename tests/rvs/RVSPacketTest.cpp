// RVS packets byte for byte: known wire examples, any split of the stream, and hostile input.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "tests/support/RVSPacketSupport.h"
#include "rvs/RVSPacket.h"

namespace {

using namespace ServerCore;
using namespace ServerCore::RVSInfoPackets;
using namespace rvstest;

// Header byte of a value: type code shifted left, plus the more-follows bit.
std::uint8_t v(int code, bool more) { return static_cast<std::uint8_t>(code * 2 + (more ? 1 : 0)); }

// Builds the value chain of a video information block. The chain is a time base, 1280, 720, the
// rationals 1/25 and 1/1, 8, 2 and a configuration block, and the more-follows bits are set so the
// chain ends at its last kept value. For count 8 with no trailing value and an empty
// configuration, that is 9+5+5+9+9+5+5+2 = 49 bytes.
Bytes videoInfoValues(const Bytes& timeBase, bool withTrailing, int count = 8, const Bytes& config = {}) {
  // A configuration under 256 bytes takes code 19 with a one-byte length, so an empty one is 2
  // bytes. A longer one takes code 21 with a 32-bit little-endian length. Its more-follows bit is
  // set only when a trailing integer comes after it.
  Bytes configValue = config.size() < 256 ? Bytes{v(19, count > 8 || withTrailing), static_cast<std::uint8_t>(config.size())}
                                          : concat({{v(21, count > 8 || withTrailing)}, le32(static_cast<std::uint32_t>(config.size()))});
  configValue.insert(configValue.end(), config.begin(), config.end());
  // The order here is the order the parser reads. Every value but the seventh and the
  // configuration carries more-follows unconditionally.
  std::vector<Bytes> values = {timeBase,
                               concat({{v(10, true)}, le32(1280)}),
                               concat({{v(10, true)}, le32(720)}),
                               concat({{v(20, true)}, le32(1), le32(25)}),
                               concat({{v(20, true)}, le32(1), le32(1)}),
                               concat({{v(10, true)}, le32(8)}),
                               concat({{v(10, count > 7)}, le32(2)}),
                               configValue};
  // Cutting to 7 drops the configuration, and the seventh value already has its bit clear for
  // count 7. The list is then well formed but short, which the "7 values" case must see rejected.
  values.resize(static_cast<std::size_t>(count));
  Bytes out;
  for (const Bytes& b : values) out.insert(out.end(), b.begin(), b.end());
  // The trailing integer 99 is the last value, so its more-follows bit is clear. It adds 5 bytes,
  // which gives 51 + 3 + 300 + 5 together with the 300-byte configuration.
  if (withTrailing) out = concat({out, {v(10, false)}, le32(99)});
  return out;
}

// A code-20 value is two 32-bit little-endian numbers, 9 bytes in all. Its more-follows bit is set
// because it always opens the chain here.
Bytes rationalTimeBase(std::uint32_t num, std::uint32_t den) { return concat({{v(20, true)}, le32(num), le32(den)}); }

// One wire example, with the byte count a successful parse must consume and the checks on the
// resulting packet.
struct ParseCase {
  const char* name;
  Bytes bytes;
  int consumed;  // -1: the parse must fail
  // Runs only when the parse succeeds, so failing cases pass nullptr.
  std::function<void(const RVSPacket&)> check;
};

// 300 bytes, so that the configuration needs the code-21 prefix. The bytes are i*7 truncated to 8
// bits, so a shifted or partial copy does not compare equal.
const Bytes kConfig300 = [] {
  Bytes b(300);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7);
  return b;
}();

// Byte counts are the sum of the pieces. For example, the open request is 3 header bytes plus
// "/channel_18" and its zero, which is 15.
std::vector<ParseCase> parseCases() {
  const Bytes text255(255, 'a');
  return {
      {"open request without position", concat({{0x12, 0x11, 0x18}, text("/channel_18")}), 15,
       [](const RVSPacket& p) {
         // The expectations read 0x12 as outer sequence 1 with a command, and 0x11 as command
         // sequence 1 with the open code. 0x18 is v(12, false), a single text value.
         EXPECT_EQ(p.sequence(), 1);
         ASSERT_NE(p.command(), nullptr);
         EXPECT_EQ(p.command()->sequence(), 1);
         EXPECT_EQ(p.command()->code(), RVSPacketC::kOpen);
         ASSERT_EQ(p.command()->values().count(), 1);
         EXPECT_STREQ(p.command()->values().at(0)->text(), "/channel_18");
       }},
      {"open request with start position", concat({{0x22, 0x21, 0x19}, text("/x"), {0x1A}, leDouble(30.5)}), 15,
       [](const RVSPacket& p) {
         // 0x19 is a text with more-follows, and 0x1A a double that ends the list: 3 + 3 ("/x" and
         // its zero) + 1 + 8 = 15.
         ASSERT_EQ(p.command()->values().count(), 2);
         EXPECT_EQ(p.command()->values().at(1)->asDouble(), 30.5);
       }},
      {"seek 120 with sequence 3", concat({{0x02, 0x35, 0x1A}, leDouble(120.0)}), 11,
       [](const RVSPacket& p) {
         // The outer byte 0x02 leaves the packet sequence at 0, while 0x35 carries command
         // sequence 3 and the seek code.
         EXPECT_EQ(p.sequence(), 0);
         EXPECT_EQ(p.command()->sequence(), 3);
         EXPECT_EQ(p.command()->code(), RVSPacketC::kSeek);
         EXPECT_EQ(p.command()->values().at(0)->asDouble(), 120.0);
       }},
      {"fast forward speed 8", concat({{0x02, 0x34, 0x21, 0x08, 0x1A}, leDouble(12.0)}), 13,
       [](const RVSPacket& p) {
         // 0x21 is v(16, true) followed by the single byte 8, read back as the integer 8.
         EXPECT_EQ(p.command()->code(), RVSPacketC::kFastForward);
         EXPECT_EQ(p.command()->values().at(0)->asInt(), 8);
         EXPECT_EQ(p.command()->values().at(1)->asDouble(), 12.0);
       }},
      {"video unit 0x38", {0x38, 0x03, 0x00, 0x90, 0x5F, 0x01, 0x00, 0xAA, 0xBB, 0xCC}, 10,
       [](const RVSPacket& p) {
         EXPECT_EQ(p.sequence(), 3);
         ASSERT_NE(p.video(), nullptr);
         EXPECT_EQ(p.audio(), nullptr);
         // After 0x38 come a 16-bit little-endian length (3) and a 32-bit little-endian timestamp.
         // 0x00015F90 is 65536 + 24464 = 90000, and then the 3 payload bytes follow, 10 bytes in
         // all.
         EXPECT_EQ(p.video()->length(), 3);
         EXPECT_EQ(p.video()->timestamp(), 90000u);
         EXPECT_EQ(p.video()->payload()[2], 0xCC);
       }},
      // Complete after its two bytes: the last packet of a stream must not wait for one more.
      {"end of stream 0x31 0x08", {0x31, 0x08}, 2,
       [](const RVSPacket& p) {
         // The second byte 0x08 sets only end of stream, so no further information is read and the
         // packet completes after 2 bytes.
         EXPECT_EQ(p.sequence(), 3);
         ASSERT_NE(p.info(), nullptr);
         EXPECT_TRUE(p.info()->endOfStream());
         EXPECT_EQ(p.info()->video(), nullptr);
       }},
      {"empty header 0x00", {0x00}, 1, [](const RVSPacket& p) { EXPECT_EQ(p.sequence(), 0); }},
      {"audio unit with empty payload", {0x14, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00}, 7,
       [](const RVSPacket& p) {
         // Length 0 leaves no payload bytes, and the timestamp 0x10 reads as 16, so the unit is 7
         // bytes.
         ASSERT_NE(p.audio(), nullptr);
         EXPECT_EQ(p.audio()->length(), 0);
         EXPECT_EQ(p.audio()->timestamp(), 16u);
       }},
      {"video and audio units in one packet",
       {0x0C, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x11, 0x02, 0x00, 0x06, 0x00, 0x00, 0x00, 0x22, 0x33}, 16,
       [](const RVSPacket& p) {
         // With 0x0C both units are present, video first (length 1, timestamp 5) and then audio
         // (length 2, timestamp 6): 1 + 7 + 8 = 16 bytes.
         EXPECT_EQ(p.video()->timestamp(), 5u);
         EXPECT_EQ(p.audio()->length(), 2);
         EXPECT_EQ(p.audio()->payload()[1], 0x33);
       }},
      {"text of 256 bytes with its zero", concat({{0x02, 0x11, 0x18}, text(std::string(255, 'a'))}), 259,
       [](const RVSPacket& p) { EXPECT_EQ(std::string(p.command()->values().at(0)->text()).size(), 255u); }},
      {"text of 257 bytes with its zero", concat({{0x02, 0x11, 0x18}, text(std::string(256, 'a'))}), -1, nullptr},
      {"text without its zero", concat({{0x02, 0x11, 0x18}, Bytes(300, 'a')}), -1, nullptr},
      {"programme information with one value", concat({{0x01, 0x10, v(13, false)}, leDouble(3600.0)}), 11,
       [](const RVSPacket& p) {
         // A programme block holding only its duration double reports trailing as 0.
         EXPECT_EQ(p.info()->programme()->duration(), 3600.0);
         EXPECT_EQ(p.info()->programme()->trailing(), 0);
       }},
      {"programme information with a type 18 integer",
       concat({{0x01, 0x10, v(13, true)}, leDouble(-1.0), {v(18, false)}, le32(7)}), 16,
       [](const RVSPacket& p) {
         // A duration of -1.0 reads as live, and a type-18 integer that follows it becomes the
         // trailing value.
         EXPECT_TRUE(p.info()->programme()->isLive());
         EXPECT_EQ(p.info()->programme()->trailing(), 7);
       }},
      {"programme information ignores a second value of another type",
       concat({{0x01, 0x10, v(13, true)}, leDouble(5.0), {v(10, false)}, le32(7)}), 16,
       [](const RVSPacket& p) { EXPECT_EQ(p.info()->programme()->trailing(), 0); }},
      {"programme information whose duration is not a double", concat({{0x01, 0x10, v(10, false)}, le32(1)}), -1,
       nullptr},
      {"video information with exactly 8 values, time base 1/90000",
       concat({{0x01, 0x02}, videoInfoValues(rationalTimeBase(1, 90000), false)}), 51,
       [](const RVSPacket& p) {
         // The header 0x01 0x02 plus the 49-byte value chain gives 51.
         const RVSVInfoPacket* v = p.info()->video();
         ASSERT_NE(v, nullptr);
         EXPECT_DOUBLE_EQ(v->timeBase(), 1.0 / 90000);
         EXPECT_EQ(v->timeBaseDen(), 90000);
         EXPECT_EQ(v->integer2(), 1280);
         EXPECT_EQ(v->decoderTimeBaseDen(), 25);
         EXPECT_EQ(v->bitsPerSample(), 8);
         EXPECT_EQ(v->bFrameDelay(), 2);
         // An empty configuration reports length 0 and a null pointer, not a pointer to zero
         // bytes.
         EXPECT_EQ(v->configLength(), 0);
         EXPECT_EQ(v->config(), nullptr);
         EXPECT_EQ(v->trailing(), 0);
         EXPECT_EQ(v->bitRate(), 0);
       }},
      {"video information with a trailing integer and a 300-byte configuration",
       concat({{0x01, 0x02}, videoInfoValues(rationalTimeBase(1, 0), true, 8, kConfig300)}), 51 + 3 + 300 + 5,
       [](const RVSPacket& p) {
         const RVSVInfoPacket* v = p.info()->video();
         // A rational time base with denominator 0 yields -1.0 instead of dividing by zero.
         EXPECT_EQ(v->timeBase(), -1.0);
         ASSERT_EQ(v->configLength(), 300);
         EXPECT_EQ(Bytes(v->config(), v->config() + 300), kConfig300);
         EXPECT_EQ(v->trailing(), 99);
       }},
      {"video information with a double time base",
       concat({{0x01, 0x02}, videoInfoValues(concat({{v(13, true)}, leDouble(0.04)}), false)}), 51,
       [](const RVSPacket& p) {
         // A double time base is also 9 bytes, so the total stays 51. The numerator then reads as
         // 1 and the denominator as -1.
         EXPECT_EQ(p.info()->video()->timeBase(), 0.04);
         EXPECT_EQ(p.info()->video()->timeBaseNum(), 1);
         EXPECT_EQ(p.info()->video()->timeBaseDen(), -1);
       }},
      {"video information with 7 values", concat({{0x01, 0x02}, videoInfoValues(rationalTimeBase(1, 25), false, 7)}),
       -1, nullptr},
      {"video information with a text where an integer belongs",
       concat({{0x01, 0x02}, rationalTimeBase(1, 25), {v(12, false)}, text("no")}), -1, nullptr},
      {"audio information with codec selector and metadata",
       concat({{0x01, 0x05}, le32(3), {'a', 'b', 'c'}, {v(13, true)}, leDouble(1.0 / 48000),
               {v(10, true)}, le32(48000), {v(10, true)}, le32(16), {v(19, true), 2, 0x11, 0x90}, {v(10, false)},
               le32(3)}),
       37,
       [](const RVSPacket& p) {
         // Flags 0x05 put the 3-byte metadata, with its 32-bit length, ahead of five audio values:
         // 2 + 7 + 9 + 5 + 5 + 4 + 5 = 37.
         const RVSAInfoPacket* a = p.info()->audio();
         EXPECT_EQ(a->sampleRate(), 48000);
         EXPECT_EQ(a->configLength(), 2);
         EXPECT_EQ(a->codecSelector(), RVSAInfoPacket::kCodecAC3);
         EXPECT_EQ(p.info()->metadata()->length(), 3);
         EXPECT_EQ(p.info()->metadata()->data()[2], 'c');
       }},
      {"audio information with 3 values",
       concat({{0x01, 0x01, v(13, true)}, leDouble(1.0), {v(10, true)}, le32(1), {v(10, false)}, le32(2)}), -1,
       nullptr},
      {"negative metadata length", concat({{0x01, 0x04}, le32(0xFFFFFFFF)}), -1, nullptr},
      {"negative length of a code-21 block",
       concat({{0x01, 0x02}, rationalTimeBase(1, 25), {v(21, false)}, le32(0x80000000)}), -1, nullptr},
      {"command code 0", {0x02, 0x30, v(13, false)}, -1, nullptr},
      {"command code 9", {0x02, 0x39, v(13, false)}, -1, nullptr},
      {"seek with a text", concat({{0x02, 0x35, v(12, false)}, text("120")}), -1, nullptr},
      {"seek with two values", concat({{0x02, 0x35, v(13, true)}, leDouble(1), {v(13, false)}, leDouble(2)}), -1,
       nullptr},
      {"rewind with an unknown value type", concat({{0x02, 0x36, v(16, true), 4, v(30, false)}}), -1, nullptr},
  };
}

// Makes gtest print only the case name, not the raw struct, when a case fails.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// Carries no state, so each parameter gets a fresh packet inside the test body.
class PacketParse : public ::testing::TestWithParam<ParseCase> {};

// Whole, one byte per call, and cut in two at every offset: all give the same packet.
TEST_P(PacketParse, GivesTheSamePacketUnderAnySplit) {
  // Every successful case is checked whole, split at every offset and fed one byte at a time. All
  // three must give the same description.
  const ParseCase& c = GetParam();
  std::vector<int> chunks = {0, 1};
  RVSPacket whole;
  const int wholeResult = feed(whole, c.bytes);
  // Failing cases only need -1 whole and byte by byte; the cut sweep is skipped for them.
  if (c.consumed < 0) {
    EXPECT_EQ(wholeResult, -1);
    RVSPacket bytewise;
    EXPECT_EQ(feed(bytewise, c.bytes, 1), -1);
    return;
  }
  // ASSERT stops the test here, so the case's checks never run on a packet that is incomplete or
  // consumed a different number of bytes.
  ASSERT_EQ(wholeResult, c.consumed);
  ASSERT_TRUE(whole.isComplete());
  c.check(whole);
  // The description is the text form compared across every split below.
  const std::string expected = describe(whole);
  // The range is inclusive, so the cut list includes an empty first piece (cut 0) and an empty
  // second piece (cut at the size).
  for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
    const std::string got = parseStream(c.bytes, {cut}).at(0);
    ASSERT_EQ(got, expected) << "cut at " << cut;
  }
  RVSPacket bytewise;
  EXPECT_EQ(feed(bytewise, c.bytes, 1), c.consumed);
  EXPECT_EQ(describe(bytewise), expected);
}

// Test names come from the case names, so a failure names the wire example.
INSTANTIATE_TEST_SUITE_P(WireExamples, PacketParse, ::testing::ValuesIn(parseCases()),
                         [](const ::testing::TestParamInfo<ParseCase>& info) {
                           std::string name;
                           // gtest parameter names allow only letters, digits and underscores, so
                           // every other character becomes '_'. The cast to unsigned char keeps
                           // isalnum defined for bytes above 127.
                           for (const char* p = info.param.name; *p; ++p) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// Build fills a fresh packet, and expected is the exact byte string wire() must produce.
struct WriteCase {
  const char* name;
  std::function<void(RVSPacket&)> build;
  Bytes expected;
};

// Gives a command with its sequence and code set and an empty value list, ready for values to be
// added.
std::unique_ptr<RVSPacketC> command(int sequence, int code) {
  auto c = std::make_unique<RVSPacketC>();
  c->setSequence(sequence);
  c->setCode(code);
  return c;
}

// The expected bytes match the parse cases, so the format is checked in both directions.
TEST(PacketWrite, BuildsTheWireExamples) {
  const std::vector<WriteCase> cases = {
      {"open without position",
       [](RVSPacket& p) {
         p.setSequence(1);
         auto c = command(1, RVSPacketC::kOpen);
         c->values().addText("/channel_18");
         p.setCommand(std::move(c));
       },
       concat({{0x12, 0x11, 0x18}, text("/channel_18")})},
      {"open with position",
       [](RVSPacket& p) {
         p.setSequence(2);
         auto c = command(2, RVSPacketC::kOpen);
         c->values().addText("/x");
         c->values().addDouble(30.5);
         p.setCommand(std::move(c));
       },
       concat({{0x22, 0x21, 0x19}, text("/x"), {0x1A}, leDouble(30.5)})},
      {"seek 120 with sequence 3 and the outer sequence unset",
       [](RVSPacket& p) {
         // With the outer sequence never set, the first byte is written with sequence nibble 0,
         // that is 0x02.
         auto c = command(3, RVSPacketC::kSeek);
         c->values().addDouble(120.0);
         p.setCommand(std::move(c));
       },
       concat({{0x02, 0x35, 0x1A}, leDouble(120.0)})},
      {"fast forward 8",
       [](RVSPacket& p) {
         auto c = command(3, RVSPacketC::kFastForward);
         c->values().addByte16(8);
         c->values().addDouble(12.0);
         p.setCommand(std::move(c));
       },
       concat({{0x02, 0x34, 0x21, 0x08, 0x1A}, leDouble(12.0)})},
      {"video unit",
       [](RVSPacket& p) {
         p.setSequence(3);
         p.setSequence(16);  // ignored
         auto unit = std::make_unique<RVSPacketBaseMultimedia>();
         const std::uint8_t payload[] = {0xAA, 0xBB, 0xCC};
         unit->setPayload(payload, 3);
         unit->setTimestamp(90000);
         p.setVideo(std::move(unit));
       },
       {0x38, 0x03, 0x00, 0x90, 0x5F, 0x01, 0x00, 0xAA, 0xBB, 0xCC}},
      {"end of stream",
       [](RVSPacket& p) {
         p.setSequence(3);
         auto info = std::make_unique<RVSPacketO>();
         info->setEndOfStream(true);
         p.setInfo(std::move(info));
       },
       {0x31, 0x08}},
      {"programme and video information, time base as a rational, zero trailing left out",
       [](RVSPacket& p) {
         // Programme and video together give flags 0x12. The duration's more-follows bit is clear
         // because a zero trailing value is not written. sampleVideoInfo must serialize to the
         // same chain videoInfoValues builds.
         auto info = std::make_unique<RVSPacketO>();
         auto o = std::make_unique<RVSOInfoPacket>();
         o->setDuration(3600.0);
         info->setProgramme(std::move(o));
         info->setVideo(sampleVideoInfo());
         p.setInfo(std::move(info));
       },
       concat({{0x01, 0x12, v(13, false)}, leDouble(3600.0), videoInfoValues(rationalTimeBase(1, 90000), false)})},
  };
  // SCOPED_TRACE labels each failure with its case, and EXPECT lets the remaining cases still run.
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    RVSPacket p;
    c.build(p);
    EXPECT_EQ(wire(p), c.expected);
  }
}

// 256 characters would need 257 bytes with the zero, so the adder drops that value and the count
// stays 0. 255 characters are accepted with size 256.
TEST(PacketWrite, TextAdderRefusesMoreThan255Characters) {
  RVSValueList list;
  list.addText(std::string(256, 'x').c_str());
  EXPECT_EQ(list.count(), 0);
  list.addText(std::string(255, 'x').c_str());
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.at(0)->size(), 256);
}

// 0 and 255 take the 2-byte code-19 prefix. 256 and 70000 take the 5-byte code-21 prefix, and
// 70000 also exceeds 16 bits.
TEST(PacketWrite, ByteBlocksChooseTheirLengthPrefix) {
  for (int length : {0, 255, 256, 70000}) {
    SCOPED_TRACE(length);
    Bytes block(static_cast<std::size_t>(length), 0x5A);
    RVSValueList list;
    list.addBlock(block.data(), length);
    RVSBufferSink sink;
    ASSERT_EQ(list.write(sink), 1);
    // The written size is prefix plus payload, for example 5 + 256 = 261.
    const int prefix = length < 256 ? 2 : 5;
    ASSERT_EQ(sink.bytes().size(), static_cast<std::size_t>(prefix + length));
    EXPECT_EQ(sink.bytes()[0], length < 256 ? v(19, false) : v(21, false));
    RVSValueList parsed;
    // The reparse must consume exactly what was written and report the same block size.
    EXPECT_EQ(parsed.parse(sink.bytes().data(), static_cast<int>(sink.bytes().size())), prefix + length);
    ASSERT_TRUE(parsed.isComplete());
    EXPECT_EQ(parsed.at(0)->bufferSize(), length);
  }
}

// A recorded-style session (every packet kind, units of 1 byte to 64 KB) parses to the same
// packets whatever way the stream is cut.
TEST(PacketStream, AnySplitParsesLikeTheWhole) {
  // The fixed seed makes the session and the cuts the same on every run.
  std::mt19937 random(7);
  const Bytes session = makeSession(random, 120);
  const std::vector<std::string> whole = parseStream(session, {});
  // The 120 units come with three further packets. The first description carries the programme
  // duration and the last the end of stream flag.
  ASSERT_EQ(whole.size(), 1u + 120u + 1u + 1u);
  EXPECT_NE(whole.front().find("dur=42.5"), std::string::npos);
  EXPECT_NE(whole.back().find("eos=1"), std::string::npos);

  // Even rounds cut into pieces of at most 16 bytes, and odd rounds use much larger pieces.
  for (int round = 0; round < 40; ++round) {
    // Small pieces in some rounds (header bytes split everywhere), large ones in others.
    const std::vector<std::size_t> cuts = randomCuts(random, session.size(), round % 2 == 0 ? 16 : 100000);
    ASSERT_EQ(parseStream(session, cuts), whole) << "round " << round;
  }
}

// A stream cut short must leave its last packet waiting for more input, never failed.
TEST(PacketStream, TruncatedStreamWaitsAndNeverFails) {
  std::mt19937 random(11);
  const Bytes session = makeSession(random, 30);
  const std::vector<std::string> whole = parseStream(session, {});
  // The upper bound is size - 1, so the prefix is never the whole session, and n = 0 feeds
  // nothing.
  std::uniform_int_distribution<std::size_t> length(0, session.size() - 1);
  for (int i = 0; i < 200; ++i) {
    const std::size_t n = length(random);
    const Bytes prefix(session.begin(), session.begin() + static_cast<std::ptrdiff_t>(n));
    const std::vector<std::string> got = parseStream(prefix, {});
    // The last entry is the incomplete tail, which may be neither a failure nor a stalled parse.
    ASSERT_FALSE(got.empty());
    ASSERT_NE(got.back(), "FAIL");
    ASSERT_NE(got.back(), "STUCK");
    // Every complete packet of the prefix is the packet of the whole stream.
    for (std::size_t k = 0; k + 1 < got.size(); ++k) ASSERT_EQ(got[k], whole[k]);
  }
}

// 0x7FFFFFFF is still positive as a signed 32-bit length, unlike the negative-length parse cases.
// The parser must refuse it by its size.
TEST(PacketStream, OversizeDeclarationsFailInsteadOfAllocating) {
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"metadata of 2 GB", concat({{0x01, 0x04}, le32(0x7FFFFFFF)})},
      {"code-21 block of 2 GB", concat({{0x01, 0x02}, rationalTimeBase(1, 25), {v(21, false)}, le32(0x7FFFFFFF)})},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    RVSPacket p;
    EXPECT_EQ(feed(p, bytes), -1);
  }
}

// 10000 value headers, each with more-follows set and followed by a zero byte, never end the list.
// The parser must give up rather than keep waiting.
TEST(PacketStream, EndlessValueListFails) {
  Bytes bytes = {0x01, 0x10};
  for (int i = 0; i < 10000; ++i) {
    bytes.push_back(v(11, true));
    bytes.push_back(0);
  }
  RVSPacket p;
  EXPECT_EQ(feed(p, bytes), -1);
}

// Inputs are 1 to 300 random bytes, cut once at a third of their length.
TEST(PacketStream, RandomBytesFailOrWaitWithoutReadingOutOfBounds) {
  std::mt19937 random(3);
  int failures = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes noise(static_cast<std::size_t>(random() % 300 + 1));
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    const std::vector<std::string> got = parseStream(noise, {noise.size() / 3});
    ASSERT_NE(got.back(), "STUCK");
    // A FAIL only counts as the last entry; earlier entries are packets that happened to parse.
    failures += got.back() == "FAIL" ? 1 : 0;
  }
  // At least one failure in 3000 rounds shows noise is rejected, not just left waiting forever.
  EXPECT_GT(failures, 0);
}

// Reset must clear the sequence and units so that the same object can parse a new packet.
TEST(PacketStream, ResetReturnsToTheFreshState) {
  RVSPacket p;
  const Bytes video = {0x38, 0x03, 0x00, 0x90, 0x5F, 0x01, 0x00, 0xAA, 0xBB, 0xCC};
  ASSERT_EQ(feed(p, video), 10);
  // A complete packet takes no more bytes, so parse returns 0 and the caller must reset before
  // reuse.
  EXPECT_EQ(p.parse(video.data(), 10), 0);  // complete: further bytes are not taken
  p.reset();
  // -1 marks a sequence not yet read, distinct from a parsed sequence of 0.
  EXPECT_EQ(p.sequence(), -1);
  EXPECT_EQ(p.video(), nullptr);
  EXPECT_EQ(feed(p, {0x31, 0x08}), 2);
  EXPECT_TRUE(p.info()->endOfStream());
}

// takeVideo moves the unit out of the packet, after which the packet reports no video.
TEST(PacketStream, PayloadCanBeTakenWithoutCopy) {
  RVSPacket p;
  ASSERT_EQ(feed(p, {0x38, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7, 0x8}), 9);
  std::unique_ptr<RVSPacketBaseMultimedia> unit = p.takeVideo();
  ASSERT_NE(unit, nullptr);
  const std::uint8_t* before = unit->payload();
  // takePayload hands over the very buffer payload() pointed to, with no copy. The caller then
  // owns it.
  std::uint8_t* payload = unit->takePayload();
  EXPECT_EQ(payload, before);
  EXPECT_EQ(payload[1], 0x8);
  // The payload is released with std::free, so its buffer must come from the C allocator.
  std::free(payload);
  EXPECT_EQ(p.video(), nullptr);
}

}  // namespace
