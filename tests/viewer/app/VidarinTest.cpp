// The playback controller in process, against kelvo-rvsd, with outputs that draw and sound nothing
// but record what they were given: open, seek, fast forward, rewind, end of stream, shutdown.
#include "viewer/app/Vidarin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "MediaFixture.h"
#include "rvs/RVSPacket.h"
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

 private:
  std::mutex lock_;
  double uploaded_ = 0.0;
  std::vector<Shown> shown_;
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

  std::unique_ptr<Vidarin> controller(std::unique_ptr<StreamReceiver> receiver = nullptr) {
    auto v = std::make_unique<RecordingVideo>();
    video = v.get();
    return std::make_unique<Vidarin>(1, shell->handle(), self->handle(),
                                     Outputs{std::move(v), std::make_unique<NullSoundSink>()}, std::move(receiver));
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

}  // namespace
