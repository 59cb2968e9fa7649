// Sound output through SDL's disk driver: the file holds the tone at its pitch and rate, and the
// clock follows the buffers played.
#include "viewer/media/SdlAudioOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "MediaFixture.h"
#include "viewer/media/PlaybackClock.h"

using namespace VidarinCore;

TEST(SdlAudioOutput, PlaysATwentyTwoKilohertzToneAtItsOwnPitch) {
  const std::string file = std::string(KELVO_TEST_OUTPUT) + "/sdl-audio-22050.raw";
  std::filesystem::remove(file);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    SdlAudioOutput out;
    PlaybackClock clock;
    out.setClock(&clock);
    ASSERT_TRUE(out.open(22050));
    EXPECT_EQ(out.rate(), 22050);
    // One second of a 1 kHz tone in blocks of 1000 frames, each block stamped with its start.
    constexpr int kRate = 22050, kBlock = 1000;
    std::vector<std::int16_t> block(kBlock * 2);
    for (int start = 0; start < kRate; start += kBlock) {
      for (int i = 0; i < kBlock; ++i) {
        const auto s = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 1000.0 * (start + i) / kRate));
        block[2 * i] = block[2 * i + 1] = s;
      }
      out.write(reinterpret_cast<const std::uint8_t*>(block.data()), kBlock * 4, double(start) / kRate);
    }
    std::vector<std::uint8_t> pad(4096, 0);
    out.write(pad.data(), int(pad.size()), 1.0);  // pushes the last partial buffer out
    out.drain();
    EXPECT_GT(clock.audio(), 0.9);
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  ASSERT_GT(samples.size(), 22050u * 2 * 9 / 10);
  EXPECT_NEAR(MediaFixture::toneFrequency(samples, 22050), 1000.0, 10.0);
}
