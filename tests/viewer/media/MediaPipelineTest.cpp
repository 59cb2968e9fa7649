// The decoding stage end to end without devices: pictures paced on their own clock when there is
// no sound, stale units never shown, streams whose decoder did not open dropped.
#include "viewer/media/MediaPipeline.h"

#include <gtest/gtest.h>

#include <thread>

#include "MediaFixture.h"

using namespace VidarinCore;

namespace {
// Accepts every attach and surface and records the time of each uploaded picture. The mutex keeps
// shown() from reading the list while upload appends to it.
class RecordingVideo : public VideoSink {
 public:
  bool attach(std::uint64_t) override { return true; }
  bool createFrameSurface(int, int) override { return true; }
  int upload(const MyFrame& f) override {
    std::lock_guard<std::mutex> g(lock);
    times.push_back(f.time);
    return 0;
  }
  void present(int, int, float, bool, const std::string*) override {}
  std::vector<double> shown() {
    std::lock_guard<std::mutex> g(lock);
    return times;
  }
  std::mutex lock;
  std::vector<double> times;
};

// Collects each position and bandwidth report in arrival order.
class RecordingEvents : public PipelineEvents {
 public:
  void positionChanged(int s) override {
    std::lock_guard<std::mutex> g(lock);
    positions.push_back(s);
  }
  void bandwidthChanged(int low) override { bandwidth.push_back(low); }
  std::mutex lock;
  std::vector<int> positions;
  std::vector<int> bandwidth;
};

// A two-second 320x240 clip at 25 pictures a second, so 50 pictures, with B-frames, a key picture
// every 25, and a 48 kHz AAC sine tone.
MediaFixture::Title title() {
  return MediaFixture::readTitle(MediaFixture::makeTitle(
      "av-2s.mp4",
      "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 2 "
      "-c:v libx264 -bf 2 -g 25 -pix_fmt yuv420p -c:a aac -shortest"));
}

// Video units are stamped with their decode time and audio units with their presentation time.
// Every unit carries the same request sequence.
void feed(MediaPipeline& p, const MediaFixture::Title& t, std::int32_t seq) {
  for (const auto& u : t.units) {
    UnitRecord r;
    r.data = u.data.data();
    r.size = static_cast<std::int32_t>(u.data.size());
    if (u.video) {
      r.dts = u.timestamp;
      p.putVideo(r, seq);
    } else {
      r.pts = u.timestamp;
      p.putAudio(r, seq);
    }
  }
}

// Polls every 10 ms. It gives up after 30 s and returns false, so a stalled pipeline fails the
// assertion instead of hanging the test.
bool waitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
// A pipeline between recording outputs and no sound device.
class Pipeline : public ::testing::Test {
 protected:
  RecordingVideo video;
  NullSoundSink sound;
  RecordingEvents events;
  MediaPipeline p{video, sound, events};
};
}  // namespace

// NullSoundSink supplies no audio clock, so the pictures must be paced on their own times.
TEST_F(Pipeline, WithoutASoundDevicePicturesRunOnTheirOwnClockAndTheStreamFinishes) {
  const auto t = title();
  p.reset();
  p.request().sequence = 1;
  p.request().duration = 2.0;
  p.gauge().setTarget(1000);
  p.gauge().arm();
  ASSERT_TRUE(p.openVideo(t.video));
  ASSERT_TRUE(p.openAudio(t.audio));
  const auto start = std::chrono::steady_clock::now();
  feed(p, t, 1);
  p.queueEndMarkers(1);
  ASSERT_TRUE(waitFor([&] { return p.playedOut(); }));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  p.joinDecoders();

  const auto shown = video.shown();
  // At least 30 of the clip's 50 pictures must reach the display, in time order.
  EXPECT_GE(shown.size(), 30u);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_GT(shown.front(), 0.0);  // the first intra picture only primes the decoder
  // Paced like real time, not as fast as decoding goes.
  EXPECT_GT(took, 0.6 * (shown.back() - shown.front()));
  EXPECT_EQ(events.positions, std::vector<int>{1});
  EXPECT_TRUE(events.bandwidth.empty());
}

// The units are fed under sequence 1 while the request is at 2. The end markers are queued under 2
// so the stream can still finish, and no picture may be uploaded.
TEST_F(Pipeline, UnitsOfAnEarlierRequestAreNeverShown) {
  const auto t = title();
  p.reset();
  p.request().sequence = 2;
  ASSERT_TRUE(p.openVideo(t.video));
  feed(p, t, 1);
  p.queueEndMarkers(2);
  ASSERT_TRUE(waitFor([&] { return p.playedOut(); }));
  p.joinDecoders();
  EXPECT_TRUE(video.shown().empty());
}

// A sample rate of −1 makes the audio decoder fail to open. The 100 units of 500 bytes each are
// then discarded, leaving the queue empty.
TEST_F(Pipeline, AStreamWhoseDecoderDidNotOpenIsDroppedNotQueued) {
  AudioStreamInfo bad;
  bad.sampleRate = -1;
  EXPECT_FALSE(p.openAudio(bad));
  EXPECT_EQ(p.audioState(), StreamState::Failed);
  std::vector<std::uint8_t> bytes(500);
  UnitRecord r;
  r.pts = 1;
  r.data = bytes.data();
  r.size = 500;
  for (int i = 0; i < 100; ++i) p.putAudio(r, 0);
  EXPECT_EQ(p.audioQueued(), 0u);
  EXPECT_TRUE(p.playedOut());  // nothing of it can hold up the end of the stream
}

// The sequence moves to 2 before the flush, so the flush empties both the video queue and the
// picture ring. Stopping the gauge afterwards lets the end markers of request 2 through.
TEST_F(Pipeline, FlushAfterANewRequestEmptiesQueuesAndRing) {
  const auto t = title();
  p.reset();
  p.request().sequence = 1;
  p.gauge().setTarget(60000);  // keep the gate closed: nothing is decoded meanwhile
  p.gauge().arm();
  ASSERT_TRUE(p.openVideo(t.video));
  feed(p, t, 1);
  EXPECT_GT(p.videoQueued(), 0u);
  p.request().sequence = 2;
  p.flushDecoding();
  EXPECT_EQ(p.videoQueued(), 0u);
  EXPECT_TRUE(p.ring().isEmpty());
  p.gauge().stop();
  p.queueEndMarkers(2);
  ASSERT_TRUE(waitFor([&] { return p.playedOut(); }));
  EXPECT_TRUE(video.shown().empty());
}
