// The sound output's 20 x 4096-byte buffers: filling, submitting, back-pressure and the clock.
#include "viewer/media/AudioBufferRing.h"

#include "viewer/media/PlaybackClock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace VidarinCore;

namespace {
// A buffer's bytes hold kB/4 stereo frames of 16-bit samples, so 4 bytes make one frame.
constexpr int kB = AudioBufferRing::kBufferBytes;
}

// Only whole buffers are queued; the rest stays partial. For example, 1000 + 10000 = 11000 bytes
// gives 2 × 4096 = 8192 queued and 2808 left partial.
TEST(AudioBufferRing, SubmitsOnlyFullBuffers) {
  struct Case {
    const char* what;
    std::vector<int> writes;
    int submitted, partial;
  } cases[] = {
      {"exactly one buffer", {4096}, 1, 0},
      {"one byte short", {4095}, 0, 4095},
      {"10000 after 1000", {1000, 10000}, 2, 2808},
      {"empty write", {0}, 0, 0},
  };
  for (const Case& c : cases) {
    AudioBufferRing r;
    r.reset(44100);
    for (int n : c.writes) {
      std::vector<std::uint8_t> bytes(n, 1);
      r.write(bytes.data(), n, 1.0);
    }
    EXPECT_EQ(r.freeBuffers(), AudioBufferRing::kBuffers - c.submitted) << c.what;
    EXPECT_EQ(r.queuedBytes(), c.submitted * kB) << c.what;
    EXPECT_EQ(r.partialBytes(), c.partial) << c.what;
  }
}

// Each buffer carries the time passed with its write (1.0, 2.0 and 3.0). Consuming 1.5 buffers
// finishes only the first buffer, so the clock reads 1.0 and the last byte taken is real data. The
// next half-buffer finishes the second buffer (clock 2.0) and leaves one buffer queued, which is
// 4096 / (48000 × 4) ≈ 0.0213 s.
TEST(AudioBufferRing, ClockIsTheTimeOfTheLastFinishedBuffer) {
  AudioBufferRing r;
  PlaybackClock clock;
  r.setClock(&clock);
  r.reset(48000);
  std::vector<std::uint8_t> block(kB, 7);
  r.write(block.data(), kB, 1.0);
  r.write(block.data(), kB, 2.0);
  r.write(block.data(), kB, 3.0);
  std::vector<std::uint8_t> out(kB + kB / 2);
  r.consume(out.data(), static_cast<int>(out.size()));
  EXPECT_DOUBLE_EQ(clock.audio(), 1.0);  // the second buffer is playing, not finished
  EXPECT_EQ(out.back(), 7);
  r.consume(out.data(), kB / 2);
  EXPECT_DOUBLE_EQ(clock.audio(), 2.0);
  EXPECT_EQ(r.freeBuffers(), AudioBufferRing::kBuffers - 1);
  EXPECT_NEAR(r.queuedSeconds(), double(kB) / (48000 * 4), 1e-12);
}

// The 100 bytes never fill a buffer, so they are not submitted. The device's 0xAA-filled output
// must be overwritten with zeros.
TEST(AudioBufferRing, DeviceGetsSilenceWhenNothingIsSubmitted) {
  AudioBufferRing r;
  r.reset(44100);
  std::vector<std::uint8_t> partial(100, 9);
  r.write(partial.data(), 100, 0.5);
  std::vector<std::uint8_t> out(64, 0xAA);
  r.consume(out.data(), 64);
  EXPECT_EQ(out, std::vector<std::uint8_t>(64, 0));
}

TEST(AudioBufferRing, WriterBlocksWhileAllTwentyBuffersAreSubmitted) {
  AudioBufferRing r;
  r.reset(44100);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::vector<std::uint8_t> bytes(AudioBufferRing::kBuffers * kB, 1);
    // A single write of exactly kBuffers buffers must not return while all of them are submitted.
    // Consuming one buffer lets it return.
    r.write(bytes.data(), static_cast<int>(bytes.size()), 1.0);
    done = true;
  });
  // The deadline bounds both polling loops, so a broken ring fails the assertions instead of
  // hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (r.freeBuffers() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(r.freeBuffers(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(done);
  std::vector<std::uint8_t> out(kB);
  r.consume(out.data(), kB);
  while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(done);
  writer.join();
}

TEST(AudioBufferRing, DrainEndsWhenPlayedOutOrClosedAndNeverHangs) {
  AudioBufferRing r;
  r.reset(44100);
  // An empty ring drains at once. A queued buffer that nobody consumes makes drain time out with
  // false. After close, drain also reports false.
  EXPECT_TRUE(r.drain(std::chrono::milliseconds(10)));
  std::vector<std::uint8_t> block(kB, 1);
  r.write(block.data(), kB, 1.0);
  EXPECT_FALSE(r.drain(std::chrono::milliseconds(30)));  // nobody plays it
  r.close();
  EXPECT_FALSE(r.drain(std::chrono::seconds(30)));
}

namespace {
// n stereo frames of a loud square-ish pattern with both signs and the extremes.
std::vector<std::int16_t> loudSamples(int frames) {
  // Each frame is two samples, and the 8-value pattern repeats across them. It includes both
  // 16-bit extremes, so scaling is checked at its limits.
  std::vector<std::int16_t> s(std::size_t(frames) * 2);
  const std::int16_t pattern[] = {32767, -32768, 12345, -12345, 1, -1, 0, 20000};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = pattern[i % 8];
  return s;
}
std::vector<std::int16_t> consumed(AudioBufferRing& r, int bytes) {
  std::vector<std::int16_t> out(std::size_t(bytes) / 2);
  r.consume(reinterpret_cast<std::uint8_t*>(out.data()), bytes);
  return out;
}
}  // namespace

// The volume is applied as the device takes the sound: full volume is the very bytes written,
// mute and level 0 exact silence, anything between the cubic gain.
TEST(AudioBufferRing, VolumeScalesWhatTheDeviceTakes) {
  // The gain is the cube of level/100: 50 gives 0.125, 40 gives 0.064 and 1 gives 1e-6. Muting
  // gives 0 at any level.
  struct Case {
    int level;
    bool muted;
    double gain;
  } cases[] = {{100, false, 1.0}, {50, false, 0.125}, {40, false, 0.064}, {1, false, 1e-6},
               {0, false, 0.0},   {70, true, 0.0},    {100, true, 0.0}};
  // kB/4 frames fill exactly one buffer, so one write submits it and one consume takes all of it.
  const std::vector<std::int16_t> in = loudSamples(kB / 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + (c.muted ? " muted" : ""));
    AudioBufferRing r;
    r.reset(48000);
    r.setVolume(c.level, c.muted);
    r.write(reinterpret_cast<const std::uint8_t*>(in.data()), kB, 1.0);
    const std::vector<std::int16_t> out = consumed(r, kB);
    for (std::size_t i = 0; i < in.size(); ++i)
      ASSERT_NEAR(out[i], in[i] * c.gain, 0.5 + 1e-9) << "sample " << i;
    if (c.gain == 1.0) {
      EXPECT_EQ(out, in) << "full volume leaves the sound bit for bit";
    }
    if (c.gain == 0.0) {
      EXPECT_EQ(out, std::vector<std::int16_t>(in.size(), 0));
    }
  }
}

// With the buffers queued at full volume, a change is heard from the very next period the device
// takes, not after the queue has played out.
TEST(AudioBufferRing, AVolumeChangeIsHeardAtTheNextPeriod) {
  AudioBufferRing r;
  r.reset(44100);
  const std::vector<std::int16_t> in = loudSamples(kB / 4);
  for (int i = 0; i < AudioBufferRing::kBuffers - 1; ++i)  // the writer would wait for the 20th
    r.write(reinterpret_cast<const std::uint8_t*>(in.data()), kB, double(i));
  EXPECT_EQ(consumed(r, kB), in);
  r.setVolume(30, true);
  EXPECT_EQ(consumed(r, kB), std::vector<std::int16_t>(in.size(), 0));
  r.setVolume(100, false);
  r.reset(44100);  // a new device keeps the level
  r.setVolume(50, false);
  r.reset(48000);
  r.write(reinterpret_cast<const std::uint8_t*>(in.data()), kB, 0.0);
  // Level 50 survives the reset to 48000. 32767 × 0.125 = 4095.875, which rounds to 4096.
  EXPECT_EQ(consumed(r, kB)[0], 4096) << "32767 at an eighth";
}
