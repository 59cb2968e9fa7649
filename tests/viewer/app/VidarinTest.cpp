// The playback controller in process, against kelvo-rvsd, with outputs that draw and sound nothing
// but record what they were given: open, seek, fast forward, rewind, end of stream, shutdown, and
// the volume, channel digits and statistics; against a live channel the test plays itself: a
// recording asked and stopped before the channel is known, channels of one stream, and the wrap
// of the 32-bit clock.
#include "viewer/app/Vidarin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "MediaFixture.h"
#include "rvs/RVSAInfoPacket.h"
#include "rvs/RVSOInfoPacket.h"
#include "rvs/RVSPacket.h"
#include "rvs/RVSPacketBaseMultimedia.h"
#include "rvs/RVSPacketO.h"
#include "rvs/RVSVInfoPacket.h"
#include "tests/support/RVSPacketSupport.h"
#include "viewer/media/AudioBufferRing.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/RvsdServer.h"
#include "winmsg/Endpoint.h"

using namespace VidarinCore;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(60);

// A null picture output that remembers every picture shown and the text drawn over it.
class RecordingVideo : public NullVideoSink {
 public:
  struct Shown {
    double time;
    std::string text;
  };
  bool attach(std::uint64_t) override { return true; }
  int upload(const MyFrame& f) override {
    uploaded_ = f.time;
    return 0;
  }
  void present(int, int, float, bool, const std::string* text) override {
    std::lock_guard<std::mutex> g(lock_);
    shown_.push_back({uploaded_, text ? *text : std::string()});
  }
  std::vector<Shown> shown() {
    std::lock_guard<std::mutex> g(lock_);
    return shown_;
  }
  void setOverlay(const OverlayText& overlay) override {
    std::lock_guard<std::mutex> g(lock_);
    overlay_ = overlay;
  }
  OverlayText overlay() {
    std::lock_guard<std::mutex> g(lock_);
    return overlay_;
  }

 private:
  std::mutex lock_;
  double uploaded_ = 0.0;
  std::vector<Shown> shown_;
  OverlayText overlay_;
};

// A sound device that keeps everything: the real buffer ring (where the volume is applied) with a
// thread in the device's place that takes whole buffers at the stream's pace. It records what was
// written and what the "device" took; with whole buffers only and no silence in between, the
// second is the first, buffer by buffer, with the volume of the moment applied.
class RecordingSound : public SoundSink {
 public:
  ~RecordingSound() override {
    ring_.close();
    stop_ = true;
    if (device_.joinable()) device_.join();
  }
  bool open(int rate) override {
    ring_.reset(rate);
    rate_ = rate;
    device_ = std::thread([this] { play(); });
    return true;
  }
  bool isOpen() const override { return rate_ > 0; }
  void setClock(PlaybackClock* clock) override { ring_.setClock(clock); }
  void write(const std::uint8_t* data, int length, double time) override {
    {
      std::lock_guard<std::mutex> g(lock_);
      written_.insert(written_.end(), data, data + length);
    }
    ring_.write(data, length, time);
  }
  bool hasEnoughQueued() const override { return ring_.hasEnoughQueued(); }
  void drain() override { ring_.drain(std::chrono::seconds(10)); }
  void abort() override { ring_.close(); }
  void setVolume(int level, bool muted) override { ring_.setVolume(level, muted); }

  // Bytes the device has taken so far.
  std::size_t played() {
    std::lock_guard<std::mutex> g(lock_);
    return played_.size();
  }
  // Samples [from, to) of what was written and of what was played.
  std::pair<std::vector<std::int16_t>, std::vector<std::int16_t>> samples(std::size_t from, std::size_t to) {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<std::int16_t> in((to - from) / 2), out((to - from) / 2);
    std::memcpy(in.data(), written_.data() + from, in.size() * 2);
    std::memcpy(out.data(), played_.data() + from, out.size() * 2);
    return {in, out};
  }

 private:
  void play() {
    const auto period = std::chrono::duration<double>(double(AudioBufferRing::kBufferBytes) / (rate_ * 4.0));
    std::vector<std::uint8_t> buffer(AudioBufferRing::kBufferBytes);
    while (!stop_) {
      if (ring_.queuedBytes() < AudioBufferRing::kBufferBytes) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      ring_.consume(buffer.data(), int(buffer.size()));
      {
        std::lock_guard<std::mutex> g(lock_);
        played_.insert(played_.end(), buffer.begin(), buffer.end());
      }
      std::this_thread::sleep_for(period);
    }
  }

  AudioBufferRing ring_;
  int rate_ = 0;
  std::atomic<bool> stop_{false};
  std::thread device_;
  std::mutex lock_;
  std::vector<std::uint8_t> written_;
  std::vector<std::uint8_t> played_;
};

// Stands between the controller and the wire: a seek returns to the controller only once the
// reading thread has read the first video packet of the answer and come back for the next one. A
// controller that sets the new request only after the send returns then sees that packet under
// the old number.
class AnswerFirstReceiver : public StreamReceiver {
 public:
  int sendSeek(double seconds, const BeforeSend& beforeSend) override {
    {
      std::lock_guard<std::mutex> g(lock_);
      answerRead_ = answerHandled_ = false;
      awaiting_ = true;
    }
    const int s = StreamReceiver::sendSeek(seconds, beforeSend);
    std::unique_lock<std::mutex> g(lock_);
    if (s >= 0) handled_.wait_for(g, std::chrono::seconds(20), [this] { return answerHandled_; });
    awaiting_ = false;
    return s;
  }
  int readPacket(ServerCore::RVSPacket& packet) override {
    {
      std::lock_guard<std::mutex> g(lock_);
      if (answerRead_ && !answerHandled_) {
        answerHandled_ = true;
        handled_.notify_all();
      }
    }
    const int r = StreamReceiver::readPacket(packet);
    std::lock_guard<std::mutex> g(lock_);
    if (r > 0 && awaiting_ && packet.video() && packet.sequence() == sequence()) answerRead_ = true;
    return r;
  }

 private:
  std::mutex lock_;
  std::condition_variable handled_;
  bool awaiting_ = false;
  bool answerRead_ = false;
  bool answerHandled_ = false;
};

// A live channel the test plays itself, on a loopback connection: the information block it is
// told, then units of a title under the 32-bit timestamps the test chooses. A picture larger than
// one wire unit goes out as the server sends it: full units under its timestamp, ended by a
// shorter one (an empty one when the picture fills its last unit).
class ScriptedChannel {
 public:
  int port() const { return peer_.port(); }
  // The viewer's connection and its open request (whose sequence number the answers carry).
  bool accept() {
    if (!peer_.accept()) return false;
    const std::vector<std::uint8_t> first = peer_.read(1);
    if (first.empty()) return false;
    sequence_ = first[0] >> 4;
    return true;
  }
  bool describe(const MediaFixture::Title& t, bool picture, bool sound) {
    ServerCore::RVSPacket packet;
    packet.setSequence(sequence_);
    auto info = std::make_unique<ServerCore::RVSPacketO>();
    auto programme = std::make_unique<ServerCore::RVSInfoPackets::RVSOInfoPacket>();
    programme->setDuration(-1.0);  // live
    info->setProgramme(std::move(programme));
    if (picture) {
      auto v = std::make_unique<ServerCore::RVSInfoPackets::RVSVInfoPacket>();
      v->setTimeBase(t.video.timeBase);
      v->setIntegers(320, 180);
      v->setDecoderTimeBase(t.video.decoderTimeBaseNum, t.video.decoderTimeBaseDen);
      v->setBitsPerSample(8);
      v->setBFrameDelay(t.video.bFrameDelay);
      if (!t.video.config.empty()) v->setConfig(t.video.config.data(), int(t.video.config.size()));
      info->setVideo(std::move(v));
    }
    if (sound) {
      auto a = std::make_unique<ServerCore::RVSInfoPackets::RVSAInfoPacket>();
      a->setTimeBase(t.audio.timeBase);
      a->setSampleRate(t.audio.sampleRate);
      a->setBitsPerSample(16);
      if (!t.audio.config.empty()) a->setConfig(t.audio.config.data(), int(t.audio.config.size()));
      info->setAudio(std::move(a));
    }
    packet.setInfo(std::move(info));
    return peer_.write(rvstest::wire(packet));
  }
  // Sends the title's units of the kinds asked for, `passes` times over (each pass later by the
  // title's length, as a live channel that loops), at the pace of its clock a second ahead, each
  // under its timestamp plus `shift` cut to 32 bits. Runs until done or the viewer is gone.
  void play(const MediaFixture::Title& t, std::int64_t shift, bool picture, bool sound, int passes = 1) {
    sender_ = std::thread([this, &t, shift, picture, sound, passes] {
      const double tick = t.video.timeBase;
      const std::int64_t first = t.units.front().timestamp;
      const std::int64_t length = std::llround(6.0 / tick);
      const auto start = Clock::now();
      for (int pass = 0; pass < passes; ++pass) {
        for (const auto& u : t.units) {
          if (stop_) return;
          if (u.video ? !picture : !sound) continue;
          const std::int64_t at = u.timestamp + pass * length;
          std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>((at - first) * tick - 1.0)));
          if (!send(u, std::uint32_t(at + shift))) return;
        }
      }
    });
  }
  ~ScriptedChannel() {
    stop_ = true;
    if (sender_.joinable()) sender_.join();
  }

 private:
  bool send(const MediaFixture::Unit& u, std::uint32_t stamp) {
    constexpr std::size_t kPiece = ServerCore::RVSPacketBaseMultimedia::kMaxPayload;
    for (std::size_t at = 0;; at += kPiece) {
      const std::size_t n = std::min(kPiece, u.data.size() - at);
      if (!sendPiece(u.video, u.data.data() + at, n, stamp)) return false;
      if (n < kPiece) return true;
    }
  }
  bool sendPiece(bool video, const std::uint8_t* data, std::size_t size, std::uint32_t stamp) {
    ServerCore::RVSPacket packet;
    packet.setSequence(sequence_);
    auto part = std::make_unique<ServerCore::RVSPacketBaseMultimedia>();
    part->setPayload(data, int(size));
    part->setTimestamp(stamp);
    if (video) {
      packet.setVideo(std::move(part));
    } else {
      packet.setAudio(std::move(part));
    }
    return peer_.write(rvstest::wire(packet));
  }

  rvstest::LoopbackPeer peer_;
  int sequence_ = 0;
  std::atomic<bool> stop_{false};
  std::thread sender_;
};

class Controller : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::create_directories(titles());
    // 30 s of moving pictures, a key frame every second, no sound (pictures keep their own time).
    const std::string made = MediaFixture::makeTitle(
        "controller-30s.mp4", "-f lavfi -i testsrc=size=320x180:rate=25 -t 30 -c:v libx264 -bf 2 -g 25 "
                              "-pix_fmt yuv420p");
    const fs::path to = titles() / "long.mp4";
    if (!fs::exists(to)) {
      const fs::path part = to.string() + ".part" + std::to_string(::getpid());
      fs::copy_file(made, part, fs::copy_options::overwrite_existing);
      fs::rename(part, to);
    }
    ASSERT_TRUE(kelvotest::makeSampleMedia({"clip_small"}, titles().string()));
  }
  static fs::path titles() { return fs::path(KELVO_TEST_OUTPUT) / "controller-titles"; }

  void SetUp() override {
    shell = winmsg::Endpoint::create();
    self = winmsg::Endpoint::create();
    ASSERT_TRUE(shell && self);
  }

  std::unique_ptr<Vidarin> controller(std::unique_ptr<StreamReceiver> receiver = nullptr,
                                      std::unique_ptr<SoundSink> sink = nullptr) {
    auto v = std::make_unique<RecordingVideo>();
    video = v.get();
    if (!sink) sink = std::make_unique<NullSoundSink>();
    return std::make_unique<Vidarin>(1, shell->handle(), self->handle(), Outputs{std::move(v), std::move(sink)},
                                     std::move(receiver));
  }

  // Reads notifications until `stop` says so (or the deadline); every one is kept in `seen`.
  bool readUntil(const std::function<bool(const winmsg::Message&)>& stop) {
    for (const auto end = Clock::now() + kDeadline; Clock::now() < end;) {
      if (auto m = shell->read(50)) {
        seen.push_back(*m);
        if (stop(*m)) return true;
      }
    }
    return false;
  }
  void readFor(std::chrono::milliseconds span) {
    for (const auto end = Clock::now() + span; Clock::now() < end;)
      if (auto m = shell->read(20)) seen.push_back(*m);
  }
  bool positionReached(std::int64_t second) {
    return readUntil([&](const winmsg::Message& m) {
      return m.message == winmsg::WM_VIEWER_POSITION && m.wParam >= second;
    });
  }
  int indexOf(winmsg::MessageId id) const {
    for (std::size_t i = 0; i < seen.size(); ++i)
      if (seen[i].message == id) return int(i);
    return -1;
  }
  std::vector<double> shownFrom(double from) {
    std::vector<double> t;
    for (const auto& s : video->shown())
      if (s.time >= from) t.push_back(s.time);
    return t;
  }
  bool waitFor(const std::function<bool()>& done) {
    for (const auto end = Clock::now() + kDeadline; Clock::now() < end;) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Six seconds of a channel as a live server sends it (start codes, 90 kHz), a key picture each second.
  static const MediaFixture::Title& liveTitle() {
    static const MediaFixture::Title t = makeLiveTitle("controller-live.ts", "");
    return t;
  }
  // The same with pictures larger than one wire unit: lossless pictures of noise.
  static const MediaFixture::Title& largeLiveTitle() {
    static const MediaFixture::Title t = makeLiveTitle("controller-live-large.ts", "-vf noise=alls=60:allf=t -qp 0 ");
    return t;
  }
  static MediaFixture::Title makeLiveTitle(const char* name, const std::string& pictureOptions) {
    return MediaFixture::readTitle(MediaFixture::makeTitle(
        name, "-f lavfi -i testsrc=size=320x180:rate=25 -f lavfi -i sine=frequency=500:sample_rate=48000 -t 6 " +
                  pictureOptions + "-c:v libx264 -bf 2 -g 25 -pix_fmt yuv420p -c:a aac -shortest"));
  }
  // A controller reading `channel` as a live channel and recording into this test's emptied folder.
  std::unique_ptr<Vidarin> recordingLive(ScriptedChannel& channel, bool timeshift = false) {
    fs::remove_all(recordings());
    fs::create_directories(recordings());
    auto v = controller();
    if (timeshift) v->enableTimeshift(TimeshiftStore::Limits{}, "");
    v->setRecordingFolder(recordings().string());
    v->openStream(("rvs://127.0.0.1:" + std::to_string(channel.port()) + "/live").c_str(), 0, 1);
    return v;
  }
  // Each test's own: CTest runs the tests side by side, and each empties its folder first.
  static fs::path recordings() {
    return fs::path(KELVO_TEST_OUTPUT) / "controller-recordings" /
           testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  std::optional<winmsg::Message> last(winmsg::MessageId id) const {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
      if (it->message == id) return *it;
    return std::nullopt;
  }
  std::string described() const {
    std::string s;
    for (const auto& m : seen) s += std::to_string(m.message) + ":" + std::to_string(m.wParam) + "/" + std::to_string(m.lParam) + " ";
    return s;
  }

  kelvotest::RvsdServer server{{"--root", titles().string()}};
  std::unique_ptr<winmsg::Endpoint> shell;
  std::unique_ptr<winmsg::Endpoint> self;
  RecordingVideo* video = nullptr;
  std::vector<winmsg::Message> seen;
};

TEST_F(Controller, PlaysATitleToItsEndAndFinishesInOrder) {
  ASSERT_GT(server.port(), 0);
  auto v = controller();
  v->openStream(server.address("/clip_small").c_str(), 0, 1);
  ASSERT_TRUE(readUntil([](const winmsg::Message& m) { return m.message == winmsg::WM_VIEWER_FINISHED; }));
  const int active = indexOf(winmsg::WM_VIEWER_ACTIVE), duration = indexOf(winmsg::WM_VIEWER_DURATION),
            position = indexOf(winmsg::WM_VIEWER_POSITION), finished = indexOf(winmsg::WM_VIEWER_FINISHED);
  EXPECT_EQ(active, 0);
  EXPECT_LT(active, duration);
  EXPECT_LT(duration, position);
  EXPECT_LT(position, finished);
  EXPECT_EQ(seen[duration].wParam, 8);
  EXPECT_EQ(indexOf(winmsg::WM_VIEWER_STREAM_ENDED), -1) << "the server's end mark is no failed read";
  auto close = self->read(10000);
  ASSERT_TRUE(close.has_value());
  EXPECT_EQ(close->message, winmsg::WM_CLOSE) << "the controller closes its own window";
  const auto shown = shownFrom(0.0);
  EXPECT_GT(shown.size(), 150u) << "8 s at 25 pictures a second, less the first intra picture";
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
}

// The key frame a seek asks for is the first unit of the answer; it must be shown, and nothing
// from before the seek after it.
TEST_F(Controller, ASeekShowsTheKeyFrameItAskedForFirst) {
  ASSERT_GT(server.port(), 0);
  auto v = controller(std::make_unique<AnswerFirstReceiver>());
  v->openStream(server.address("/long").c_str(), 0, 1);
  ASSERT_TRUE(positionReached(2));
  v->seekTo(20);
  ASSERT_TRUE(waitFor([&] { return shownFrom(19.0).size() >= 10; }));
  const auto after = shownFrom(19.0);
  EXPECT_NEAR(after.front(), 20.0, 0.001) << "the key frame at 20 s was dropped or flushed";
  const auto all = video->shown();
  const auto first = std::find_if(all.begin(), all.end(), [](const auto& s) { return s.time >= 19.0; });
  EXPECT_TRUE(std::all_of(first, all.end(), [](const auto& s) { return s.time >= 19.0; }))
      << "a picture from before the seek came after it";
  ASSERT_TRUE(positionReached(21));
}

TEST_F(Controller, FastForwardRewindAndBackToNormalSpeed) {
  ASSERT_GT(server.port(), 0);
  auto v = controller();
  v->openStream(server.address("/long").c_str(), 0, 1);
  ASSERT_TRUE(positionReached(2));

  v->rewind();  // from normal speed rewind starts at its first step, 2x
  EXPECT_EQ(v->speedStep(), -1);
  ASSERT_TRUE(waitFor([&] { return v->trickPlay(); }));
  v->resumeNormalSpeed();
  ASSERT_TRUE(waitFor([&] { return !v->trickPlay(); }));

  v->fastForward();
  v->fastForward();
  v->fastForward();
  EXPECT_EQ(v->speedStep(), 3);
  v->rewind();
  EXPECT_EQ(v->speedStep(), 3) << "rewind is ignored while fast-forwarding";
  ASSERT_TRUE(waitFor([&] { return v->trickPlay(); }));
  v->seekTo(5);  // ignored in trick play
  EXPECT_EQ(v->speedStep(), 3);
  ASSERT_TRUE(waitFor([&] {
    const auto s = video->shown();
    return !s.empty() && s.back().text == "Fast Forward 8x";
  }));
  const double at = v->currentClock();
  ASSERT_TRUE(waitFor([&] { return v->currentClock() > at + 8; })) << "8 s of title in about a second";

  v->resumeNormalSpeed();
  ASSERT_TRUE(waitFor([&] { return !v->trickPlay(); }));
  const std::size_t before = video->shown().size();
  ASSERT_TRUE(waitFor([&] { return video->shown().size() > before + 25; }));
  const auto s = video->shown();
  EXPECT_TRUE(std::all_of(s.begin() + std::ptrdiff_t(before) + 5, s.end(), [](const auto& x) { return x.text.empty(); }))
      << "no text at normal speed";
}

// Rewinding to the start: the server repeats the first key frame with the same timestamp; each copy
// is a unit of its own, so the picture at the start is shown (and stays until normal speed).
TEST_F(Controller, RewindReachesTheStartAndShowsIt) {
  ASSERT_GT(server.port(), 0);
  auto v = controller();
  v->openStream(server.address("/long").c_str(), 3, 1);
  ASSERT_TRUE(positionReached(4));
  for (int i = 0; i < 3; ++i) v->rewind();  // 8x
  ASSERT_TRUE(waitFor([&] {
    const auto s = video->shown();
    return std::any_of(s.begin(), s.end(), [](const auto& x) { return x.time == 0.0 && x.text == "Rewind 8x"; });
  })) << "the first picture, shown with the rewind text";
  v->resumeNormalSpeed();
  ASSERT_TRUE(positionReached(1));
}

// Destroying the controller while the reading thread waits for data: the thread is woken and
// joined before the connection closes, and nothing more is posted (no "stream ended").
TEST_F(Controller, DestroyedWhileReadingShutsDownInOrderAndSaysNothing) {
  rvstest::LoopbackPeer peer;
  ASSERT_GT(peer.port(), 0);
  auto v = controller();
  v->openStream(("rvs://127.0.0.1:" + std::to_string(peer.port()) + "/silent").c_str(), 0, 1);
  ASSERT_TRUE(peer.accept());
  ASSERT_FALSE(peer.read(1).empty()) << "the open request arrived";
  ASSERT_TRUE(readUntil([](const winmsg::Message& m) { return m.message == winmsg::WM_VIEWER_ACTIVE; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the reading thread waits in its receive
  const auto start = Clock::now();
  v.reset();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
  std::vector<winmsg::Message> after;
  while (auto m = shell->read(300)) after.push_back(*m);
  EXPECT_TRUE(after.empty()) << "first: " << (after.empty() ? 0 : after.front().message);
}

// The volume reaches the sound where the device takes it: full volume plays the decoded sound as
// it is, a lower level scales it from the next buffer on, mute is silence.
TEST_F(Controller, VolumeScalesTheSoundTheDeviceTakes) {
  ASSERT_GT(server.port(), 0);
  auto owned = std::make_unique<RecordingSound>();
  RecordingSound* sound = owned.get();
  auto v = controller(nullptr, std::move(owned));
  v->setVolume(100, false, false);  // as the shell does before the sound starts: nothing shown
  v->openStream(server.address("/clip_small").c_str(), 0, 1);
  constexpr std::size_t kStretch = 8 * AudioBufferRing::kBufferBytes;
  ASSERT_TRUE(waitFor([&] { return sound->played() >= kStretch; }));
  const std::size_t full = sound->played();
  v->setVolume(50, false, false);
  ASSERT_TRUE(waitFor([&] { return sound->played() >= full + kStretch; }));
  const std::size_t half = sound->played();
  v->setVolume(50, true, false);
  ASSERT_TRUE(waitFor([&] { return sound->played() >= half + kStretch; }));
  const std::size_t muted = sound->played();

  // The buffer being taken when the level changed may be either side of it: it is left out.
  constexpr std::size_t kB = AudioBufferRing::kBufferBytes;
  const auto [in1, out1] = sound->samples(0, full);
  EXPECT_EQ(in1, out1) << "full volume: bit for bit what was decoded";
  const auto [in2, out2] = sound->samples(full + kB, half);
  double loudIn = 0;
  for (std::size_t i = 0; i < in2.size(); ++i) {
    ASSERT_NEAR(out2[i], in2[i] / 8.0, 0.5 + 1e-9) << "level 50 is an eighth, sample " << i;
    loudIn += std::abs(in2[i]);
  }
  EXPECT_GT(loudIn, 1000.0) << "the title's tone was playing";
  const auto [in3, out3] = sound->samples(half + kB, muted);
  EXPECT_TRUE(std::all_of(out3.begin(), out3.end(), [](std::int16_t x) { return x == 0; })) << "muted is silence";
  EXPECT_TRUE(video->overlay().volume.empty()) << "no show bit, no level on the picture";

  v->setVolume(40, false, true);
  ASSERT_TRUE(waitFor([&] { return video->overlay().volume == "Volume 40%"; }));
  v->setVolume(40, true, true);
  ASSERT_TRUE(waitFor([&] { return video->overlay().volume == "Muted"; }));
  ASSERT_TRUE(waitFor([&] { return video->overlay().volume.empty(); })) << "the level goes by itself";
}

// The statistics block holds the stream's real size, codecs and server, and counts pictures.
TEST_F(Controller, StatisticsHoldTheStreamsFactsWhileShown) {
  ASSERT_GT(server.port(), 0);
  auto v = controller();
  v->showStatistics(true);  // as the shell posts it right after the start
  v->openStream(server.address("/long").c_str(), 0, 1);
  const std::string server_ = "127.0.0.1:" + std::to_string(server.port());
  std::string text;
  ASSERT_TRUE(waitFor([&] {
    text = video->overlay().statistics;
    return text.find("Resolution 320x180") != std::string::npos && text.find("kbit/s") != std::string::npos &&
           text.find("Pictures   0 shown") == std::string::npos;
  })) << text;
  EXPECT_NE(text.find("Resolution 320x180"), std::string::npos) << text;
  EXPECT_NE(text.find("Codecs     H.264, no sound"), std::string::npos) << text;
  EXPECT_NE(text.find("Server     " + server_), std::string::npos) << text;
  // The numbers move on while it is shown.
  ASSERT_TRUE(waitFor([&] { return video->overlay().statistics != text; }));
  v->showStatistics(false);
  ASSERT_TRUE(waitFor([&] { return video->overlay().statistics.empty(); }));
}

// The channel number keeps its leading zero, goes at once with a count of 0, and by itself when
// the shell goes quiet.
TEST_F(Controller, ChannelDigitsShowAndGo) {
  ASSERT_GT(server.port(), 0);
  auto v = controller();
  v->openStream(server.address("/long").c_str(), 0, 1);
  ASSERT_TRUE(positionReached(1));
  v->showChannelDigits(0, 1);
  ASSERT_TRUE(waitFor([&] { return video->overlay().digits == "0"; }));
  v->showChannelDigits(7, 2);
  ASSERT_TRUE(waitFor([&] { return video->overlay().digits == "07"; }));
  v->showChannelDigits(7, 0);
  ASSERT_TRUE(waitFor([&] { return video->overlay().digits.empty(); }));
  v->showChannelDigits(42, 2);
  ASSERT_TRUE(waitFor([&] { return video->overlay().digits == "42"; }));
  ASSERT_TRUE(waitFor([&] { return video->overlay().digits.empty(); })) << "gone 3 s after the last digit";
}

// Ctrl+R twice within the channel's first moment, before it has described itself: the stop
// cancels the start; nothing is recorded later, no file is made, and the shell hears it finished
// with nothing (so it lets go of the name it held).
TEST_F(Controller, ARecordingStoppedBeforeTheChannelIsKnownNeverStarts) {
  const MediaFixture::Title& t = liveTitle();
  ASSERT_TRUE(t.hasVideo && t.hasAudio);
  ScriptedChannel channel;
  auto v = recordingLive(channel);
  ASSERT_TRUE(channel.accept());
  v->startRecording(5);
  v->stopRecording();
  ASSERT_TRUE(channel.describe(t, true, true));
  channel.play(t, 0, true, true);
  ASSERT_TRUE(waitFor([&] { return video->shown().size() >= 50; })) << "two seconds of the channel played";
  readFor(std::chrono::seconds(2));
  std::vector<std::pair<std::int64_t, std::int64_t>> notices;
  for (const auto& m : seen)
    if (m.message == winmsg::WM_VIEWER_RECORDING) notices.emplace_back(m.wParam, m.lParam);
  EXPECT_EQ(notices, (std::vector<std::pair<std::int64_t, std::int64_t>>{{std::int64_t(ChannelRecorder::State::Finished), 0}}))
      << "one notice: finished with nothing";
  EXPECT_FALSE(fs::exists(Vidarin::recordingPath(recordings().string(), 5)));
}

// A channel of picture alone or of sound alone: a recording asked before the channel described
// itself starts within a few seconds with the stream there is, and the file holds it.
TEST_F(Controller, AChannelOfOneStreamIsRecorded) {
  const MediaFixture::Title& t = liveTitle();
  for (const bool picture : {true, false}) {
    SCOPED_TRACE(picture ? "picture only" : "sound only");
    seen.clear();
    ScriptedChannel channel;
    auto v = recordingLive(channel);
    ASSERT_TRUE(channel.accept());
    v->startRecording(6);
    ASSERT_TRUE(channel.describe(t, picture, !picture));
    const auto asked = Clock::now();
    channel.play(t, 0, picture, !picture);
    ASSERT_TRUE(readUntil([](const winmsg::Message& m) { return m.message == winmsg::WM_VIEWER_RECORDING; }))
        << "never started, never refused";
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(5));
    ASSERT_EQ(seen.back().wParam, std::int64_t(ChannelRecorder::State::Recording));
    readFor(std::chrono::seconds(3));
    v->stopRecording();
    ASSERT_TRUE(readUntil([](const winmsg::Message& m) { return m.message == winmsg::WM_VIEWER_RECORDING; }));
    EXPECT_EQ(seen.back().wParam, std::int64_t(ChannelRecorder::State::Finished));
    const MediaFixture::Title kept = MediaFixture::readTitle(Vidarin::recordingPath(recordings().string(), 6));
    EXPECT_EQ(kept.hasVideo, picture);
    EXPECT_EQ(kept.hasAudio, !picture);
    EXPECT_GT(kept.units.size(), 40u) << "two seconds and more";
  }
}

// The 32-bit clock of a channel that has run for about 13 hours wraps round to 0 while it plays:
// the store keeps what came before and after, and the picture stays at the live point.
TEST_F(Controller, ALiveChannelPlaysOnAcrossTheWrapOfItsClock) {
  const MediaFixture::Title& t = liveTitle();
  ScriptedChannel channel;
  auto v = controller();
  v->enableTimeshift(TimeshiftStore::Limits{}, "");
  v->openStream(("rvs://127.0.0.1:" + std::to_string(channel.port()) + "/live").c_str(), 0, 1);
  ASSERT_TRUE(channel.accept());
  ASSERT_TRUE(channel.describe(t, true, true));
  // Both streams count 90 kHz ticks; the wrap comes two seconds into the title.
  ASSERT_DOUBLE_EQ(t.video.timeBase, 1.0 / 90000);
  ASSERT_DOUBLE_EQ(t.audio.timeBase, 1.0 / 90000);
  constexpr std::int64_t kWrap = std::int64_t(1) << 32;
  const std::int64_t shift = kWrap - t.units.front().timestamp - 2 * 90000;
  channel.play(t, shift, true, true, 2);
  const std::int64_t wrapMs = kWrap / 90;
  ASSERT_TRUE(readUntil([&](const winmsg::Message& m) {
    return m.message == winmsg::WM_VIEWER_TIMESHIFT_CLOCK && m.wParam > wrapMs + 1500;
  })) << "the picture's clock did not go on past the wrap: " << described();
  readUntil([&](const winmsg::Message& m) { return m.message == winmsg::WM_VIEWER_TIMESHIFT; });
  const auto shifted = last(winmsg::WM_VIEWER_TIMESHIFT);
  EXPECT_LT(shifted->wParam, 2500) << "at the live point, not hours behind it: " << described();
  EXPECT_GT(shifted->lParam, 3500) << "what came before the wrap is kept beside what came after: " << described();
  const auto clock = last(winmsg::WM_VIEWER_TIMESHIFT_CLOCK);
  EXPECT_NEAR(double(clock->lParam), double(shifted->lParam), 2500.0) << "the position is near the span's end";
}

// The pieces of a picture larger than one wire unit are joined once, ahead of the pipeline, the
// timeshift store and the recorder: the picture plays, the store finds its key pictures to step
// back to, and the recording holds every picture whole, byte for byte as the channel sent it.
TEST_F(Controller, PicturesSentInPiecesArePlayedKeptAndRecordedWhole) {
  const MediaFixture::Title& t = largeLiveTitle();
  const auto large = std::count_if(t.units.begin(), t.units.end(), [](const MediaFixture::Unit& u) {
    return u.video && u.data.size() > std::size_t(AccessUnitJoiner::kFullPiece);
  });
  ASSERT_GT(large, 100) << "pictures larger than one wire unit";
  ScriptedChannel channel;
  auto v = recordingLive(channel, true);
  ASSERT_TRUE(channel.accept());
  v->startRecording(9);
  ASSERT_TRUE(channel.describe(t, true, true));
  channel.play(t, 0, true, true);
  // The notices are read all along: the shell's queue does not hold them all.
  const auto readAndWaitFor = [&](const std::function<bool()>& done) {
    for (const auto end = Clock::now() + kDeadline; Clock::now() < end; readFor(std::chrono::milliseconds(20)))
      if (done()) return true;
    return false;
  };
  ASSERT_TRUE(readAndWaitFor([&] { return video->shown().size() >= 75; })) << "three seconds of pictures: " << described();

  const std::size_t before = video->shown().size();
  const double latest = video->shown().back().time;
  v->stepTimeshift(-2);
  EXPECT_TRUE(readAndWaitFor([&] {
    const auto shown = video->shown();
    return std::any_of(shown.begin() + std::ptrdiff_t(before), shown.end(),
                       [&](const RecordingVideo::Shown& s) { return s.time < latest - 1.0; });
  })) << "stepped back from a key picture of the store";

  v->stopRecording();
  ASSERT_TRUE(readUntil([](const winmsg::Message& m) {
    return m.message == winmsg::WM_VIEWER_RECORDING && m.wParam == std::int64_t(ChannelRecorder::State::Finished);
  })) << described();
  const MediaFixture::Title kept = MediaFixture::readTitle(Vidarin::recordingPath(recordings().string(), 9));
  std::vector<const MediaFixture::Unit*> pictures;
  for (const auto& u : kept.units)
    if (u.video) pictures.push_back(&u);
  ASSERT_GT(pictures.size(), 50u) << "two seconds and more";
  std::size_t whole = 0;
  for (const MediaFixture::Unit* p : pictures) {
    const bool sent = std::any_of(t.units.begin(), t.units.end(),
                                  [&](const MediaFixture::Unit& u) { return u.video && u.data == p->data; });
    EXPECT_TRUE(sent) << "a recorded picture of " << p->data.size() << " bytes is none the channel sent";
    if (p->data.size() > std::size_t(AccessUnitJoiner::kFullPiece)) ++whole;
  }
  EXPECT_GT(whole, 50u);
}

}  // namespace
