// kelvo-player1 end to end under Xvfb: kelvo-rvsd serves sample titles, the test plays the shell
// (an X11 window and a message endpoint) and watches notifications, pixels and the sound file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "MediaFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RvsdServer.h"
#include "winmsg/Endpoint.h"
#include "winmsg/ViewerContract.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#undef None
#undef Bool

namespace {

using Clock = std::chrono::steady_clock;
using winmsg::Message;
namespace fs = std::filesystem;

constexpr auto kDeadline = std::chrono::seconds(60);
const fs::path kOut = fs::path(KELVO_TEST_OUTPUT) / "viewer-playback";

// The shell's picture area: a black X11 window of its own.
class PictureArea {
 public:
  PictureArea(int w, int h) : w_(w), h_(h) {
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) return;
    XSetWindowAttributes a{};
    a.background_pixel = BlackPixel(dpy_, DefaultScreen(dpy_));
    win_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                         CWBackPixel, &a);
    // Kept in a pixmap of its own, so its pixels read back right even when other tests' windows
    // cover it on the shared display.
    XCompositeRedirectWindow(dpy_, win_, CompositeRedirectAutomatic);
    XMapWindow(dpy_, win_);
    XSync(dpy_, False);
  }
  ~PictureArea() {
    if (dpy_) {
      XDestroyWindow(dpy_, win_);
      XCloseDisplay(dpy_);
    }
  }
  bool ok() const { return dpy_ != nullptr; }
  unsigned long id() const { return win_; }
  // 0xRRGGBB of every pixel, row by row.
  std::vector<std::uint32_t> capture() {
    std::vector<std::uint32_t> px;
    XImage* img = XGetImage(dpy_, win_, 0, 0, w_, h_, AllPlanes, ZPixmap);
    if (!img) return px;
    px.reserve(std::size_t(w_) * h_);
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) px.push_back(static_cast<std::uint32_t>(XGetPixel(img, x, y) & 0xffffff));
    XDestroyImage(img);
    return px;
  }
  void save(const std::vector<std::uint32_t>& px, const fs::path& file) const {
    std::ofstream f(file, std::ios::binary);
    f << "P6\n" << w_ << " " << h_ << "\n255\n";
    for (std::uint32_t p : px) f.put(char(p >> 16)).put(char(p >> 8)).put(char(p));
  }
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  Display* dpy_ = nullptr;
  Window win_ = 0;
  int w_, h_;
};

bool dark(std::uint32_t p) { return ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 40; }
bool green(std::uint32_t p) { return ((p >> 8) & 0xff) > 200 && ((p >> 16) & 0xff) < 80 && (p & 0xff) < 80; }

// Share of dark pixels in the rows [y0, y1).
double darkShare(const std::vector<std::uint32_t>& px, int w, int y0, int y1) {
  int n = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < w; x += 4, ++all) n += dark(px[std::size_t(y) * w + x]);
  return all ? double(n) / all : 0.0;
}

int greenIn(const std::vector<std::uint32_t>& px, int w, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += green(px[std::size_t(y) * w + x]);
  return n;
}

// Copies a title into the server's folder under a temporary name first: test processes running at
// the same time must never see half a file.
void publish(const fs::path& from, const fs::path& to) {
  if (fs::exists(to)) return;
  const fs::path part = to.string() + ".part" + std::to_string(::getpid());
  fs::copy_file(from, part, fs::copy_options::overwrite_existing);
  fs::rename(part, to);
}

class Playback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::create_directories(kOut / "titles");
    ASSERT_TRUE(kelvotest::makeSampleMedia({"clip_small"}, (kOut / "titles").string()));
    // Long enough for trick play: 60 s of plain grey pictures (nothing green that could pass for
    // the text), a key frame every second, a 700 Hz tone.
    const std::string longTitle = MediaFixture::makeTitle(
        "long_small.mp4",
        "-f lavfi -i color=c=gray:size=320x180:rate=25 -f lavfi -i sine=frequency=700:sample_rate=48000 -t 60 "
        "-c:v libx264 -bf 2 -g 25 -pix_fmt yuv420p -c:a aac -shortest");
    publish(longTitle, kOut / "titles" / "long_small.mp4");
    const std::string silentTitle = MediaFixture::makeTitle(
        "silent_small.mp4", "-f lavfi -i testsrc=size=320x180:rate=25 -t 6 -c:v libx264 -bf 2 -g 25 -pix_fmt yuv420p");
    publish(silentTitle, kOut / "titles" / "silent_small.mp4");
  }

  void SetUp() override {
    ASSERT_TRUE(area.ok()) << "needs an X display (run under xvfb-run)";
    shell = winmsg::Endpoint::create();
    ASSERT_TRUE(shell);
  }

  std::unique_ptr<kelvotest::RvsdServer> startServer() {
    const fs::path titles = kOut / "titles";
    auto server = std::make_unique<kelvotest::RvsdServer>(std::vector<std::string>{
        "--root", titles.string(), "--live", "live_small=" + (titles / "long_small.mp4").string()});
    port = server->port();
    return server;
  }

  std::unique_ptr<kelvotest::ChildProcess> startViewer(const std::string& path, const std::string& soundFile,
                                                       const std::string& soundDriver = "disk") {
    return std::make_unique<kelvotest::ChildProcess>(
        std::vector<std::string>{std::string(KELVO_BIN_DIR) + "/kelvo-player1", std::to_string(area.id()),
                                 std::to_string(shell->handle()), "rvs://127.0.0.1:" + std::to_string(port) + path},
        kelvotest::ChildProcess::Options{{"SDL_AUDIODRIVER=" + soundDriver, "SDL_DISKAUDIOFILE=" + soundFile,
                                          "XDG_CONFIG_HOME=" + configHome().string(),
                                          "XDG_CACHE_HOME=" + cacheHome().string(),
                                          std::string(winmsg::kRecordingFolderVariable) + "=" + recordingHome().string()},
                                         false});
  }
  // The viewer's settings and cache of this test: [Playback] lines of player.ini.
  fs::path configHome() const {
    return kOut / ("config-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  fs::path cacheHome() const {
    return kOut / ("cache-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  fs::path recordingHome() const {
    return kOut / ("recordings-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void writePlaybackSettings(const std::string& lines) {
    const fs::path ini = configHome() / winmsg::kPlayerSettingsFile;
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[" << winmsg::kPlaybackSection << "]\n" << lines;
  }
  // The latest timeshift notice of each kind so far.
  std::optional<Message> last(winmsg::MessageId id) const {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
      if (it->message == id) return *it;
    return std::nullopt;
  }

  // Reads notifications until `stop` says so (or the deadline); every one is kept in `seen`.
  bool readUntil(const std::function<bool(const Message&)>& stop, std::chrono::seconds limit = kDeadline) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      if (auto m = shell->read(50)) {
        seen.push_back(*m);
        if (m->message == winmsg::WM_VIEWER_STARTED) viewerWindow = static_cast<winmsg::Handle>(m->wParam);
        if (stop(*m)) return true;
      }
    }
    return false;
  }
  // Closes the viewer as its own end of stream does; true once it has said its last word.
  bool closeViewer() {
    return winmsg::post(viewerWindow, winmsg::WM_CLOSE) && readUntil([](const Message& m) {
             return m.message == winmsg::WM_VIEWER_ACTIVE && m.wParam == 0;
           });
  }
  // Reads for a while, whatever comes.
  void readFor(std::chrono::milliseconds span) {
    const auto end = Clock::now() + span;
    while (Clock::now() < end)
      if (auto m = shell->read(20)) seen.push_back(*m);
  }
  // The timeshift notices so far, for failure messages: "behind/span clock/position ...".
  std::string shifts() const {
    std::string s;
    for (const auto& m : seen)
      if (m.message == winmsg::WM_VIEWER_TIMESHIFT || m.message == winmsg::WM_VIEWER_TIMESHIFT_CLOCK)
        s += std::to_string(m.wParam) + "/" + std::to_string(m.lParam) + (m.message == winmsg::WM_VIEWER_TIMESHIFT ? " " : "; ");
    return s;
  }
  // The notifications so far, for failure messages: "1124:7 1434:1 1324:60 ...".
  std::string described() const {
    std::string s;
    for (const auto& m : seen) s += std::to_string(m.message) + ":" + std::to_string(m.wParam) + " ";
    return s;
  }
  std::vector<std::int64_t> positions() const {
    std::vector<std::int64_t> p;
    for (const auto& m : seen)
      if (m.message == winmsg::WM_VIEWER_POSITION) p.push_back(m.wParam);
    return p;
  }
  int indexOf(winmsg::MessageId id, std::optional<std::int64_t> w = std::nullopt) const {
    for (std::size_t i = 0; i < seen.size(); ++i)
      if (seen[i].message == id && (!w || seen[i].wParam == *w)) return int(i);
    return -1;
  }

  PictureArea area{640, 480};
  std::unique_ptr<winmsg::Endpoint> shell;
  int port = 0;
  winmsg::Handle viewerWindow = 0;
  std::vector<Message> seen;
};

bool is(const Message& m, winmsg::MessageId id) { return m.message == id; }

TEST_F(Playback, OnDemandTitlePlaysLetterboxedWithItsToneAndFinishesInOrder) {
  auto server = startServer();
  ASSERT_GT(port, 0);
  const fs::path sound = kOut / "clip_small-sound.raw";
  fs::remove(sound);
  auto viewer = startViewer("/clip_small", sound.string());

  // A picture from the middle of the title.
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_POSITION) && m.wParam >= 3; }));
  const auto shot = area.capture();
  area.save(shot, kOut / "clip_small-letterboxed.ppm");
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_ACTIVE) && m.wParam == 0; }));
  EXPECT_TRUE(viewer->waitExit(kDeadline).has_value());

  // Notifications in their order, ACTIVE 0 last.
  const int started = indexOf(winmsg::WM_VIEWER_STARTED), active = indexOf(winmsg::WM_VIEWER_ACTIVE, 1),
            duration = indexOf(winmsg::WM_VIEWER_DURATION), position = indexOf(winmsg::WM_VIEWER_POSITION),
            finished = indexOf(winmsg::WM_VIEWER_FINISHED);
  EXPECT_EQ(started, 0);
  EXPECT_LT(started, active);
  EXPECT_LT(active, duration);
  EXPECT_LT(duration, position);
  EXPECT_LT(position, finished);
  EXPECT_EQ(seen.back(), (Message{winmsg::WM_VIEWER_ACTIVE, 0, 0}));
  EXPECT_EQ(seen[duration].wParam, 8);
  EXPECT_EQ(indexOf(winmsg::WM_VIEWER_STREAM_ENDED), -1) << "the server's end mark is no failed read";
  const auto pos = positions();
  EXPECT_TRUE(std::is_sorted(pos.begin(), pos.end()) && std::adjacent_find(pos.begin(), pos.end()) == pos.end());
  EXPECT_GE(pos.size(), 6u);

  // 16:9 in 640x480: black bars of 60 rows above and below the picture.
  EXPECT_GT(darkShare(shot, 640, 2, 58), 0.99);
  EXPECT_GT(darkShare(shot, 640, 422, 478), 0.99);
  EXPECT_LT(darkShare(shot, 640, 62, 418), 0.5);

  // The device played the title's 1200 Hz tone at the decoder's own rate, 48 kHz.
  std::ifstream in(sound, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  EXPECT_GT(samples.size(), std::size_t(48000) * 2 * 6);
  EXPECT_NEAR(MediaFixture::toneFrequency(samples, 48000), 1200.0, 12.0);
}

// Without sound the pictures run on a clock of their own and the title still finishes.
TEST_F(Playback, WithoutSoundThePicturesPlayAndTheTitleFinishes) {
  struct Case {
    const char* what;
    const char* path;
    const char* driver;
    std::int64_t duration;
  } cases[] = {
      {"sound device that cannot be opened", "/clip_small", "no-such-driver", 8},
      {"title without sound", "/silent_small", "disk", 6},
  };
  auto server = startServer();
  ASSERT_GT(port, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seen.clear();
    auto viewer = startViewer(c.path, (kOut / "no-sound.raw").string(), c.driver);
    ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_POSITION) && m.wParam >= 2; }));
    EXPECT_LT(darkShare(area.capture(), 640, 62, 418), 0.5) << "a picture is on screen";
    ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_ACTIVE) && m.wParam == 0; }));
    EXPECT_TRUE(viewer->waitExit(kDeadline).has_value());
    EXPECT_GE(indexOf(winmsg::WM_VIEWER_FINISHED), 0);
    EXPECT_EQ(seen[indexOf(winmsg::WM_VIEWER_DURATION)].wParam, c.duration);
    const auto pos = positions();
    EXPECT_GE(pos.size(), std::size_t(c.duration - 3));
    EXPECT_TRUE(std::is_sorted(pos.begin(), pos.end()));
  }
}

TEST_F(Playback, TrickPlayShowsItsSpeedThenNormalSpeedAndSeekFollow) {
  auto server = startServer();
  ASSERT_GT(port, 0);
  auto viewer = startViewer("/long_small", (kOut / "long_small-sound.raw").string());
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_POSITION) && m.wParam >= 2; }));
  ASSERT_NE(viewerWindow, 0u);

  // 640x480 window, picture rows 60 to 420: 13-pixel text from x 32, y 78.
  auto textShown = [&] {
    const auto px = area.capture();
    return greenIn(px, 640, 20, 70, 320, 110) > 20;
  };
  // Right end of the text: "Fast Forward 2x" reaches further than "Rewind 2x".
  auto textRight = [&] {
    const auto px = area.capture();
    int right = 0;
    for (int y = 70; y < 110; ++y)
      for (int x = 20; x < 320; ++x)
        if (green(px[std::size_t(y) * 640 + x])) right = std::max(right, x);
    return right;
  };
  auto waitText = [&](bool wanted) {
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end) {
      if (textShown() == wanted) return true;
      readFor(std::chrono::milliseconds(50));
    }
    return false;
  };
  EXPECT_FALSE(textShown());
  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_FAST_FORWARD));
  EXPECT_TRUE(waitText(true)) << "\"Fast Forward 2x\" on the picture";
  area.save(area.capture(), kOut / "long_small-fast-forward.ppm");
  const int fastForwardRight = textRight();
  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_REWIND));  // ignored while fast-forwarding
  const std::size_t before = positions().size();
  readFor(std::chrono::seconds(2));
  const auto during = positions();
  ASSERT_GT(during.size(), before);
  EXPECT_GE(during.back() - during[before - 1], 2) << "positions move faster than the wall clock";
  EXPECT_NEAR(textRight(), fastForwardRight, 3) << "still fast forward";

  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_PLAY));
  EXPECT_TRUE(waitText(false)) << "the text goes with normal speed";

  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_REWIND));
  EXPECT_TRUE(waitText(true)) << "\"Rewind 2x\" on the picture";
  EXPECT_LT(textRight(), fastForwardRight - 20) << "the shorter rewind text";
  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_PLAY));
  EXPECT_TRUE(waitText(false));

  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_SEEK, 40));
  EXPECT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_POSITION) && m.wParam >= 40 && m.wParam < 45; },
                        std::chrono::seconds(30)))
      << "positions continue from the seek target";
  EXPECT_TRUE(closeViewer());
}

TEST_F(Playback, LiveChannelWithoutTimeshiftHasNoDurationNoPositionsAndIgnoresCommands) {
  writePlaybackSettings("timeshift=false\n");
  auto server = startServer();
  ASSERT_GT(port, 0);
  auto viewer = startViewer("/live_small", (kOut / "live-sound.raw").string());
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_DURATION); }));
  EXPECT_LT(seen.back().wParam, 0);
  ASSERT_NE(viewerWindow, 0u);
  for (auto command : {winmsg::WM_VIEWER_FAST_FORWARD, winmsg::WM_VIEWER_REWIND, winmsg::WM_VIEWER_SEEK})
    winmsg::post(viewerWindow, command, 3);
  // Pictures keep coming, without text and without positions.
  const auto end = Clock::now() + std::chrono::seconds(30);
  std::vector<std::uint32_t> shot;
  while (Clock::now() < end) {
    shot = area.capture();
    if (darkShare(shot, 640, 62, 418) < 0.5) break;
    readFor(std::chrono::milliseconds(100));
  }
  readFor(std::chrono::seconds(2));
  shot = area.capture();
  EXPECT_LT(darkShare(shot, 640, 62, 418), 0.5) << "the channel plays";
  EXPECT_EQ(greenIn(shot, 640, 0, 0, 640, 480), 0);
  EXPECT_TRUE(positions().empty());
  EXPECT_EQ(indexOf(winmsg::WM_VIEWER_FINISHED), -1);
  EXPECT_EQ(indexOf(winmsg::WM_VIEWER_TIMESHIFT), -1) << "no store is kept";
  EXPECT_TRUE(closeViewer());
}

// A live channel kept in the timeshift store: pause holds the picture while the stream is still
// received, play goes on from the paused picture, a step back and the way back to live.
TEST_F(Playback, PausedLiveChannelPlaysOnFromThePausedPictureStepsBackAndReturnsToLive) {
  fs::remove_all(cacheHome());
  auto server = startServer();
  ASSERT_GT(port, 0);
  auto viewer = startViewer("/live_small", (kOut / "timeshift-sound.raw").string());
  auto clockAbove = [](std::int64_t ms) {
    return [ms](const Message& m) { return is(m, winmsg::WM_VIEWER_TIMESHIFT_CLOCK) && m.wParam > ms; };
  };
  ASSERT_TRUE(readUntil(clockAbove(0))) << described();
  // Two seconds of play: the live point's delay is known.
  const std::int64_t started = seen.back().wParam;
  ASSERT_TRUE(readUntil(clockAbove(started + 2000)));
  EXPECT_LT(last(winmsg::WM_VIEWER_TIMESHIFT)->wParam, 500) << "at the live point";

  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_PAUSE));
  readFor(std::chrono::milliseconds(500));
  const std::int64_t paused = last(winmsg::WM_VIEWER_TIMESHIFT_CLOCK)->wParam;
  const auto pausedPicture = area.capture();
  readFor(std::chrono::seconds(4));
  EXPECT_NEAR(double(last(winmsg::WM_VIEWER_TIMESHIFT_CLOCK)->wParam), double(paused), 100.0) << "the clock stands";
  EXPECT_NEAR(double(last(winmsg::WM_VIEWER_TIMESHIFT)->wParam), 4000.0, 1000.0) << "about 4 s behind live";
  EXPECT_EQ(pausedPicture, area.capture()) << "the paused picture stays";

  seen.clear();
  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_PLAY));
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_TIMESHIFT_CLOCK); }));
  EXPECT_NEAR(double(seen.back().wParam), double(paused), 500.0) << "play goes on from the paused picture";
  ASSERT_TRUE(readUntil(clockAbove(paused + 1500))) << "and on";
  EXPECT_NEAR(double(last(winmsg::WM_VIEWER_TIMESHIFT)->wParam), 4000.0, 1000.0) << "still behind live";

  const std::int64_t before = last(winmsg::WM_VIEWER_TIMESHIFT_CLOCK)->wParam;
  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_TIMESHIFT_STEP, -5));
  ASSERT_TRUE(readUntil([&](const Message& m) {
    return is(m, winmsg::WM_VIEWER_TIMESHIFT_CLOCK) && m.wParam > 0 && m.wParam < before - 3000;
  })) << "five seconds back (to the key picture before)";
  readFor(std::chrono::milliseconds(500));
  EXPECT_GT(last(winmsg::WM_VIEWER_TIMESHIFT)->wParam, 7000);

  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_LIVE));
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_TIMESHIFT) && m.wParam < 1500; }))
      << "back at the live point";
  EXPECT_TRUE(closeViewer());
  EXPECT_FALSE(fs::exists(cacheHome() / "kelvo" / ("timeshift-" + std::to_string(viewer->pid()) + ".store")));
}

// Winding within the store: rewind shows its speed and goes back in stream time, play goes on at
// normal speed behind live, fast forward catches up with live and ends there by itself.
TEST_F(Playback, LiveChannelWindsBackAndCatchesUpWithinTheStore) {
  auto server = startServer();
  ASSERT_GT(port, 0);
  auto viewer = startViewer("/live_small", (kOut / "timeshift-trick-sound.raw").string());
  auto clock = [&] { return last(winmsg::WM_VIEWER_TIMESHIFT_CLOCK)->wParam; };
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_TIMESHIFT_CLOCK) && m.wParam > 0; }));
  const std::int64_t first = clock();
  ASSERT_TRUE(readUntil([&](const Message& m) { return is(m, winmsg::WM_VIEWER_TIMESHIFT_CLOCK) && m.wParam > first + 6000; }));
  auto textShown = [&] { return greenIn(area.capture(), 640, 20, 70, 320, 110) > 20; };
  auto waitText = [&](bool wanted) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
      if (textShown() == wanted) return true;
      readFor(std::chrono::milliseconds(50));
    }
    return false;
  };

  const std::int64_t before = clock();
  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_REWIND));
  EXPECT_TRUE(waitText(true)) << "\"Rewind 2x\" on the picture";
  readFor(std::chrono::seconds(2));
  EXPECT_LT(clock(), before - 1000) << "the pictures go back in stream time";

  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_PLAY));
  EXPECT_TRUE(waitText(false)) << "normal speed again";
  readFor(std::chrono::seconds(1));
  const std::int64_t played = clock();
  readFor(std::chrono::seconds(1));
  EXPECT_GT(clock(), played + 500) << "and on";
  EXPECT_GT(last(winmsg::WM_VIEWER_TIMESHIFT)->wParam, 2000) << "behind live";

  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_FAST_FORWARD));
  EXPECT_TRUE(waitText(true)) << "\"Fast Forward 2x\"";
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_TIMESHIFT) && m.wParam < 1000; },
                        std::chrono::seconds(30)))
      << "fast forward ends at the live point";
  EXPECT_TRUE(waitText(false));
  EXPECT_TRUE(closeViewer());
}

// A cache folder that cannot be written: the store stays in memory, the shell hears it once, and
// pause and play go on as before.
TEST_F(Playback, AStoreWhoseFileCannotBeWrittenKeepsWorkingInMemoryAndSaysSoOnce) {
  fs::create_directories(kOut);
  const fs::path blocked = kOut / "cache-is-a-file";
  std::ofstream(blocked) << "not a folder";
  writePlaybackSettings("timeshiftMemoryMegabytes=0\n");
  auto server = startServer();
  ASSERT_GT(port, 0);
  auto viewer = std::make_unique<kelvotest::ChildProcess>(
      std::vector<std::string>{std::string(KELVO_BIN_DIR) + "/kelvo-player1", std::to_string(area.id()),
                               std::to_string(shell->handle()), "rvs://127.0.0.1:" + std::to_string(port) + "/live_small"},
      kelvotest::ChildProcess::Options{{"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (kOut / "timeshift-ro.raw").string(),
                                        "XDG_CONFIG_HOME=" + configHome().string(),
                                        "XDG_CACHE_HOME=" + blocked.string()},
                                       false});
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_TIMESHIFT_CLOCK) && m.wParam > 0; }));
  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_PAUSE));
  readFor(std::chrono::seconds(3));
  const std::int64_t paused = last(winmsg::WM_VIEWER_TIMESHIFT_CLOCK)->wParam;
  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_PLAY));
  ASSERT_TRUE(readUntil([&](const Message& m) { return is(m, winmsg::WM_VIEWER_TIMESHIFT_CLOCK) && m.wParam > paused + 1500; }))
      << "plays on from memory";
  EXPECT_GT(last(winmsg::WM_VIEWER_TIMESHIFT)->wParam, 2000) << "behind live by the pause";
  int notices = 0;
  for (const auto& m : seen) notices += is(m, winmsg::WM_VIEWER_TIMESHIFT_MEMORY_ONLY);
  EXPECT_EQ(notices, 1);
  EXPECT_TRUE(closeViewer());
}

// With a 5 s store a long pause loses the oldest part: the stored span stays within the bound.
TEST_F(Playback, AFiveSecondStoreDropsItsOldestPartWhilePaused) {
  writePlaybackSettings("timeshiftSeconds=5\n");
  auto server = startServer();
  ASSERT_GT(port, 0);
  auto viewer = startViewer("/live_small", (kOut / "timeshift-limit-sound.raw").string());
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_TIMESHIFT_CLOCK) && m.wParam > 0; }));
  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_PAUSE));
  readFor(std::chrono::seconds(9));
  const auto shifted = last(winmsg::WM_VIEWER_TIMESHIFT);
  ASSERT_TRUE(shifted);
  EXPECT_GT(shifted->wParam, 7000) << "behind live by the pause";
  EXPECT_LE(shifted->lParam, 6500) << "no more than about 5 s kept";
  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_PLAY));
  // What the pipeline held plays out, then the oldest part still stored: what went while paused is
  // skipped, so the picture comes nearer to live than the pause left it.
  const std::int64_t pausedBehind = shifted->wParam;
  ASSERT_TRUE(readUntil([&](const Message& m) { return is(m, winmsg::WM_VIEWER_TIMESHIFT) && m.wParam < pausedBehind - 1000; },
                        std::chrono::seconds(20)))
      << shifts();
  EXPECT_TRUE(closeViewer());
}

// A connection that stalls for longer than the server's lead: the start-up prebuffer says nothing;
// the rebuffer that follows the stall reports "low" when it starts and "enough" when complete.
// Recording: asked at once after the start (before the channel has described itself) it begins
// once it has, and the viewer's end (SIGTERM, as the shell ends it) leaves a finished file; an
// on-demand title is not recorded.
TEST_F(Playback, ALiveChannelIsRecordedUntilTheViewerEndsAndAnOnDemandTitleIsNot) {
  fs::remove_all(recordingHome());
  fs::create_directories(recordingHome());
  auto server = startServer();
  ASSERT_GT(port, 0);
  const auto recordingNotice = [](const Message& m) { return is(m, winmsg::WM_VIEWER_RECORDING); };
  {
    auto viewer = startViewer("/live_small", (kOut / "rec-live-sound.raw").string());
    ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_STARTED); }));
    winmsg::post(viewerWindow, winmsg::WM_VIEWER_RECORD, 1, 7);
    ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_RECORDING) && m.lParam >= 4000; }))
        << described();
    EXPECT_EQ(last(winmsg::WM_VIEWER_RECORDING)->wParam, std::int64_t(winmsg::RecordingState::Recording));
    ASSERT_TRUE(viewer->signal(SIGTERM));
    ASSERT_TRUE(viewer->waitExit(kDeadline).has_value());
  }
  const fs::path file = recordingHome() / winmsg::recordingWorkingName(7);
  const MediaFixture::Title kept = MediaFixture::readTitle(file.string());
  EXPECT_TRUE(kept.hasVideo && kept.hasAudio);
  EXPECT_GE(std::count_if(kept.units.begin(), kept.units.end(), [](const auto& u) { return u.video; }), 100)
      << "four seconds of pictures and more";

  seen.clear();
  auto viewer = startViewer("/clip_small", (kOut / "rec-vod-sound.raw").string());
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_DURATION); }));
  winmsg::post(viewerWindow, winmsg::WM_VIEWER_RECORD, 1, 8);
  ASSERT_TRUE(readUntil(recordingNotice));
  EXPECT_EQ(last(winmsg::WM_VIEWER_RECORDING)->wParam, std::int64_t(winmsg::RecordingState::Refused));
  EXPECT_EQ(last(winmsg::WM_VIEWER_RECORDING)->lParam, EINVAL);
  EXPECT_FALSE(fs::exists(recordingHome() / winmsg::recordingWorkingName(8)));
  EXPECT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_ACTIVE) && m.wParam == 0; }));
}

TEST_F(Playback, AStallReportsLowBandwidthThenEnough) {
  auto server = startServer();
  ASSERT_GT(port, 0);
  auto viewer = startViewer("/long_small", (kOut / "stall-sound.raw").string());
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_POSITION) && m.wParam >= 2; }));
  // The server sends up to 8 s ahead; 11 s of silence empties the viewer's queues.
  ASSERT_TRUE(server->process().signal(SIGSTOP));
  readFor(std::chrono::seconds(11));
  ASSERT_TRUE(server->process().signal(SIGCONT));
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_BANDWIDTH) && m.wParam == 0; }))
      << described();
  const int low = indexOf(winmsg::WM_VIEWER_BANDWIDTH, 1), enough = indexOf(winmsg::WM_VIEWER_BANDWIDTH, 0);
  EXPECT_GE(low, 0);
  EXPECT_LT(low, enough);
  EXPECT_LT(indexOf(winmsg::WM_VIEWER_POSITION), low) << "the start-up prebuffer reports nothing";
  EXPECT_TRUE(closeViewer());
}

TEST_F(Playback, AServerThatStopsSendingEndsTheStreamWithoutHanging) {
  auto server = startServer();
  ASSERT_GT(port, 0);
  auto viewer = startViewer("/long_small", (kOut / "stalled-sound.raw").string());
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_POSITION); }));
  ASSERT_TRUE(server->process().signal(SIGSTOP));  // connection open, nothing more sent
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_ACTIVE) && m.wParam == 0; }));
  const int ended = indexOf(winmsg::WM_VIEWER_STREAM_ENDED), finished = indexOf(winmsg::WM_VIEWER_FINISHED);
  EXPECT_GE(ended, 0);
  EXPECT_LT(ended, finished);
  EXPECT_TRUE(viewer->waitExit(kDeadline).has_value());
}

// The subscriber's volume reaches the sound device at once: the file of SDL's disk driver holds the
// title's tone at full level, then at level 40 (0.4 cubed of it), then silence once muted.
TEST_F(Playback, VolumeAndMuteReachTheSoundAtOnce) {
  auto server = startServer();
  ASSERT_GT(port, 0);
  const fs::path sound = kOut / "volume-sound.raw";
  fs::remove(sound);
  auto viewer = startViewer("/long_small", sound.string());
  ASSERT_TRUE(readUntil([](const Message& m) { return is(m, winmsg::WM_VIEWER_POSITION) && m.wParam >= 2; }));
  ASSERT_NE(viewerWindow, 0u);
  const auto written = [&]() -> std::size_t {
    std::error_code e;
    const auto n = fs::file_size(sound, e);
    return e ? 0 : std::size_t(n);
  };
  constexpr std::size_t kSecond = 48000 * 4;
  // Waits until the device has written `span` more bytes (it writes at the pace of playback).
  const auto grownBy = [&](std::size_t from, std::size_t span) {
    const auto end = Clock::now() + kDeadline;
    while (Clock::now() < end && written() < from + span) readFor(std::chrono::milliseconds(50));
    return written() >= from + span;
  };
  const std::size_t full = written();
  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_VOLUME, 40, 0));
  ASSERT_TRUE(grownBy(full, 2 * kSecond));
  const std::size_t low = written();
  ASSERT_TRUE(winmsg::post(viewerWindow, winmsg::WM_VIEWER_VOLUME, 40, winmsg::kVolumeMuted | winmsg::kVolumeShow));
  ASSERT_TRUE(grownBy(low, 2 * kSecond));
  const std::size_t muted = written();
  EXPECT_TRUE(closeViewer());

  std::ifstream in(sound, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GE(bytes.size(), muted);
  // A quarter second either side of each change: what the device had buffered and the writes the
  // file size did not show yet.
  constexpr std::size_t kMargin = kSecond / 4;
  const auto rms = [&](std::size_t from, std::size_t to) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = from & ~std::size_t(3); i + 1 < to; i += 2, ++n) {
      std::int16_t s;
      std::memcpy(&s, bytes.data() + i, 2);
      sum += double(s) * s;
    }
    return n ? std::sqrt(sum / double(n)) : -1.0;
  };
  ASSERT_GT(full, 2 * kMargin) << "a second of sound before the first change";
  const double before = rms(full / 2, full - kMargin), at40 = rms(full + kMargin, low - kMargin),
               silent = rms(low + kMargin, muted - kMargin);
  EXPECT_GT(before, 1000.0) << "the tone at full volume";
  EXPECT_NEAR(at40 / before, 0.064, 0.01) << before << " then " << at40;
  EXPECT_EQ(silent, 0.0) << "muted is exact silence";
}

}  // namespace
