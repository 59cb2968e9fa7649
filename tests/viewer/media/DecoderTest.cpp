// Decoders on real titles: pictures with their times, sound converted to 16-bit stereo at the
// rate the decoder really delivers, and the tone at its pitch.
#include <gtest/gtest.h>

#include <algorithm>

#include "MediaFixture.h"
#include "viewer/media/AudioDecoder.h"
#include "viewer/media/VideoDecoder.h"

using namespace VidarinCore;

namespace {
// Two seconds with B-frames, so units arrive out of presentation order.
MediaFixture::Title bframesTitle() {
  return MediaFixture::readTitle(MediaFixture::makeTitle(
      "bframes.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -c:v libx264 -bf 2 -g 25 -pix_fmt yuv420p"));
}
}  // namespace

TEST(VideoDecoder, DecodesReorderedPicturesInDisplayOrderWithTheirTimes) {
  const auto title = bframesTitle();
  VideoDecoder d;
  ASSERT_TRUE(d.open(title.video));
  std::vector<std::int64_t> times;
  int intra = 0;
  auto onPicture = [&](const VideoDecoder::Picture& p) {
    EXPECT_EQ(p.view.width, 320);
    EXPECT_EQ(p.view.height, 240);
    times.push_back(p.time);
    intra += p.intra;
  };
  bool first = true;
  for (const auto& u : title.units) {
    if (u.video) {
      EXPECT_GE(d.decode(u.data.data(), int(u.data.size()), u.timestamp, onPicture), 0);
      // An empty unit decodes to nothing and does not end the decoder's stream.
      if (first) {
        EXPECT_EQ(d.decode(nullptr, 0, u.timestamp, onPicture), 0);
      }
      first = false;
    }
  }
  // The last pictures stay in the decoder's reorder buffer; no end-of-stream drain is asked for.
  EXPECT_GE(times.size(), 45u);
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  EXPECT_GE(intra, 1);
}

TEST(VideoDecoder, TrickPlayDecodesEachUnitOnItsOwn) {
  const auto title = bframesTitle();
  VideoDecoder d;
  ASSERT_TRUE(d.open(title.video));
  const auto& first = *std::find_if(title.units.begin(), title.units.end(), [](auto& u) { return u.video; });
  int got = 0;
  const int n = d.decode(first.data.data(), int(first.data.size()), first.timestamp,
                         [&](const VideoDecoder::Picture& p) { got += p.intra; }, true);
  EXPECT_EQ(n, 1);  // the intra picture comes out at once, not after the reorder delay
  EXPECT_EQ(got, 1);
}

TEST(AudioDecoder, EveryCodecGivesTheToneAtItsOwnRate) {
  struct Case {
    const char* file;
    const char* args;
    int rate;
  } cases[] = {
      {"tone-aac-48k.mp4", "-f lavfi -i sine=frequency=1000:sample_rate=48000 -t 1 -ac 2 -c:a aac", 48000},
      {"tone-mp3-44k.mp3", "-f lavfi -i sine=frequency=1000:sample_rate=44100 -t 1 -ac 2 -c:a libmp3lame", 44100},
      {"tone-ac3-48k.ac3", "-f lavfi -i sine=frequency=1000:sample_rate=48000 -t 1 -ac 2 -c:a ac3", 48000},
      // Below 44.1 kHz the sound keeps its rate (it would play at double speed otherwise).
      {"tone-aac-22k.mp4", "-f lavfi -i sine=frequency=1000:sample_rate=22050 -t 1 -ac 1 -c:a aac", 22050},
  };
  for (const Case& c : cases) {
    const auto title = MediaFixture::readTitle(MediaFixture::makeTitle(c.file, c.args));
    ASSERT_TRUE(title.hasAudio) << c.file;
    AudioDecoder d;
    ASSERT_TRUE(d.open(title.audio)) << c.file;
    int asked = 0;
    d.setRateChooser([&](int rate) {
      asked = rate;
      return rate;
    });
    std::vector<std::int16_t> pcm;
    for (const auto& u : title.units) {
      d.decode(u.data.data(), int(u.data.size()), [&](const std::uint8_t* bytes, int n) {
        const auto* s = reinterpret_cast<const std::int16_t*>(bytes);
        pcm.insert(pcm.end(), s, s + n / 2);
      });
    }
    EXPECT_EQ(asked, c.rate) << c.file;
    EXPECT_EQ(d.outputRate(), c.rate) << c.file;
    EXPECT_GT(pcm.size(), std::size_t(c.rate) * 2 * 8 / 10) << c.file;  // about a second of stereo
    EXPECT_NEAR(MediaFixture::toneFrequency(pcm, c.rate), 1000.0, 10.0) << c.file;
  }
}

TEST(AudioDecoder, ConvertsToTheRateTheDeviceTook) {
  const auto title = MediaFixture::readTitle(MediaFixture::makeTitle(
      "tone-aac-22k.mp4", "-f lavfi -i sine=frequency=1000:sample_rate=22050 -t 1 -ac 1 -c:a aac"));
  AudioDecoder d;
  ASSERT_TRUE(d.open(title.audio));
  d.setRateChooser([](int) { return 48000; });
  std::vector<std::int16_t> pcm;
  for (const auto& u : title.units)
    d.decode(u.data.data(), int(u.data.size()), [&](const std::uint8_t* b, int n) {
      pcm.insert(pcm.end(), reinterpret_cast<const std::int16_t*>(b), reinterpret_cast<const std::int16_t*>(b) + n / 2);
    });
  EXPECT_NEAR(MediaFixture::toneFrequency(pcm, 48000), 1000.0, 10.0);
}

TEST(AudioDecoder, RefusesToOpenWithImpossibleParameters) {
  AudioStreamInfo info;
  info.sampleRate = -1;
  AudioDecoder d;
  EXPECT_FALSE(d.open(info));
  EXPECT_EQ(d.decode(nullptr, 10, [](const std::uint8_t*, int) {}), -1);
}
