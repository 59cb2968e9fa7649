// Renderer on a window of another client: letterboxed picture, both texture paths, the window's
// new size at the next picture, green text over the picture, the overlay beside it, the colours of
// a picture on every drawing path, refused window ids.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "viewer/media/SdlVideoRenderer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#undef None
#undef Bool

using namespace VidarinCore;

namespace {
struct Pixel {
  int r, g, b;
};

class ForeignWindow {
 public:
  ForeignWindow(int w, int h) {
    dpy = XOpenDisplay(nullptr);
    if (!dpy) return;
    win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, w, h, 0, 0, WhitePixel(dpy, DefaultScreen(dpy)));
    // Kept in a pixmap of its own, so its pixels read back right even when other tests' windows
    // cover it on the shared display.
    XCompositeRedirectWindow(dpy, win, CompositeRedirectAutomatic);
    XMapWindow(dpy, win);
    XSync(dpy, False);
  }
  ~ForeignWindow() {
    if (dpy) {
      XDestroyWindow(dpy, win);
      XCloseDisplay(dpy);
    }
  }
  void resize(int w, int h) {
    XResizeWindow(dpy, win, w, h);
    XSync(dpy, False);
  }
  Pixel at(int x, int y) {
    XImage* img = XGetImage(dpy, win, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return {-1, -1, -1};
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
  }
  // Counts clearly green pixels in a box.
  int greenIn(int x0, int y0, int w, int h) {
    XImage* img = XGetImage(dpy, win, x0, y0, w, h, AllPlanes, ZPixmap);
    if (!img) return 0;
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        if (((p >> 8) & 0xff) > 200 && ((p >> 16) & 0xff) < 60 && (p & 0xff) < 60) ++n;
      }
    XDestroyImage(img);
    return n;
  }
  // Mean brightness (0..255) of a box.
  double brightness(const Rect& r) {
    XImage* img = XGetImage(dpy, win, r.left, r.top, r.width(), r.height(), AllPlanes, ZPixmap);
    if (!img) return -1;
    double sum = 0;
    for (int y = 0; y < r.height(); ++y)
      for (int x = 0; x < r.width(); ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        sum += (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff)) / 3.0;
      }
    XDestroyImage(img);
    return sum / (r.width() * r.height());
  }
  // Counts near-white pixels in a box.
  int whiteIn(const Rect& r) {
    XImage* img = XGetImage(dpy, win, r.left, r.top, r.width(), r.height(), AllPlanes, ZPixmap);
    if (!img) return 0;
    int n = 0;
    for (int y = 0; y < r.height(); ++y)
      for (int x = 0; x < r.width(); ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        if (((p >> 16) & 0xff) > 220 && ((p >> 8) & 0xff) > 220 && (p & 0xff) > 220) ++n;
      }
    XDestroyImage(img);
    return n;
  }
  // The window as a PPM picture.
  void save(const std::string& file, int w, int h) {
    XImage* img = XGetImage(dpy, win, 0, 0, w, h, AllPlanes, ZPixmap);
    if (!img) return;
    std::ofstream f(file, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        f.put(char((p >> 16) & 0xff)).put(char((p >> 8) & 0xff)).put(char(p & 0xff));
      }
    XDestroyImage(img);
  }
  Display* dpy = nullptr;
  Window win = 0;
};

// A grey picture of w x h (luma 200, neutral chroma).
MyFrame greyFrame(int w, int h) {
  MyFrame f;
  std::uint8_t* base = f.buffer.get();
  std::memset(base, 200, std::size_t(w) * h);
  std::memset(base + std::size_t(w) * h, 128, std::size_t(w / 2) * (h / 2) * 2);
  f.planes[0] = base;
  f.planes[1] = base + std::size_t(w) * h;
  f.planes[2] = f.planes[1] + std::size_t(w / 2) * (h / 2);
  f.linesize[0] = w;
  f.linesize[1] = f.linesize[2] = w / 2;
  f.width = w;
  f.height = h;
  return f;
}

// Four quadrants of known colours in the decoder's YUV (limited range): red, green / blue, white.
MyFrame quadrantFrame(int w, int h) {
  struct Yuv {
    std::uint8_t y, u, v;
  };
  const Yuv colours[2][2] = {{{81, 90, 240}, {145, 54, 34}}, {{41, 240, 110}, {235, 128, 128}}};
  MyFrame f;
  std::uint8_t* base = f.buffer.get();
  f.planes[0] = base;
  f.planes[1] = base + std::size_t(w) * h;
  f.planes[2] = f.planes[1] + std::size_t(w / 2) * (h / 2);
  f.linesize[0] = w;
  f.linesize[1] = f.linesize[2] = w / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Yuv& c = colours[y * 2 / h][x * 2 / w];
      f.planes[0][y * w + x] = c.y;
      if (x % 2 == 0 && y % 2 == 0) {
        f.planes[1][(y / 2) * (w / 2) + x / 2] = c.u;
        f.planes[2][(y / 2) * (w / 2) + x / 2] = c.v;
      }
    }
  f.width = w;
  f.height = h;
  return f;
}

bool near(Pixel p, Pixel want) {
  const int tolerance = 16;  // the converters' rounding and range handling differ a little
  return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
         std::abs(p.b - want.b) <= tolerance;
}

bool isBlack(Pixel p) { return p.r < 20 && p.g < 20 && p.b < 20; }
bool isGrey(Pixel p) { return p.r > 150 && p.g > 150 && p.b > 150; }
}  // namespace

class RendererModes : public ::testing::TestWithParam<bool> {};

TEST_P(RendererModes, LetterboxesThePictureAndFollowsTheWindowSize) {
  ForeignWindow window(640, 480);
  ASSERT_TRUE(window.dpy) << "needs an X display (run under xvfb-run)";
  SdlVideoRenderer r;
  r.forceMode(GetParam() ? SdlVideoRenderer::kRgb : SdlVideoRenderer::kYuv);
  ASSERT_TRUE(r.attach(window.win));
  ASSERT_TRUE(r.createFrameSurface(2000, 1100));
  const MyFrame f = greyFrame(320, 180);  // 16:9
  ASSERT_EQ(r.upload(f), 0);
  EXPECT_EQ(r.mode(), GetParam() ? SdlVideoRenderer::kRgb : SdlVideoRenderer::kYuv);
  r.present(320, 180, 16.0f / 9.0f, true, nullptr);
  EXPECT_EQ(r.lastTarget(), (Rect{0, 60, 640, 420}));
  EXPECT_TRUE(isBlack(window.at(320, 30)));
  EXPECT_TRUE(isGrey(window.at(320, 240)));
  EXPECT_TRUE(isBlack(window.at(320, 450)));

  window.resize(1000, 500);
  ASSERT_EQ(r.upload(f), 0);
  r.present(320, 180, 16.0f / 9.0f, true, nullptr);
  EXPECT_EQ(r.lastTarget(), (Rect{56, 0, 944, 500}));
  EXPECT_TRUE(isBlack(window.at(20, 250)));
  EXPECT_TRUE(isGrey(window.at(500, 250)));
  EXPECT_TRUE(isBlack(window.at(980, 250)));
}

TEST_P(RendererModes, DrawsGreenTextNearTheTopLeftOfThePictureOnlyWhenAsked) {
  ForeignWindow window(960, 540);
  ASSERT_TRUE(window.dpy);
  SdlVideoRenderer r;
  r.forceMode(GetParam() ? SdlVideoRenderer::kRgb : SdlVideoRenderer::kYuv);
  ASSERT_TRUE(r.attach(window.win));
  r.createFrameSurface(2000, 1100);
  const MyFrame f = greyFrame(320, 180);
  const std::string text = "Fast Forward 8x";
  ASSERT_EQ(r.upload(f), 0);
  r.present(320, 180, 16.0f / 9.0f, true, &text);
  // 540 high: 20-pixel text starting 48 in and 27 down.
  EXPECT_GT(window.greenIn(48, 27, 200, 24), 50);
  EXPECT_EQ(window.greenIn(0, 0, 48, 540), 0);
  ASSERT_EQ(r.upload(f), 0);
  r.present(320, 180, 16.0f / 9.0f, true, nullptr);
  EXPECT_EQ(window.greenIn(48, 27, 200, 24), 0);
}

// The volume, digits and statistics each sit on a dark box over a bright picture, apart from the
// trick-play text, which is drawn as before; an empty overlay leaves the plain picture.
TEST_P(RendererModes, DrawsTheOverlayBesideTheTrickPlayText) {
  ForeignWindow window(960, 540);
  ASSERT_TRUE(window.dpy);
  SdlVideoRenderer r;
  r.forceMode(GetParam() ? SdlVideoRenderer::kRgb : SdlVideoRenderer::kYuv);
  ASSERT_TRUE(r.attach(window.win));
  r.createFrameSurface(2000, 1100);
  const MyFrame f = greyFrame(320, 180);
  const std::string trick = "Fast Forward 8x";
  OverlayText o;
  o.volume = "Volume 40%";
  o.digits = "07";
  o.recording = "REC 1:05";
  o.statistics = "Resolution 1920x1080\nCodecs     H.264, AAC 48000 Hz\nReceived   4012 kbit/s\n"
                 "Buffered   4.8 s\nPictures   1234 shown, 3 late, 0 dropped\nServer     127.0.0.1:7139";
  r.setOverlay(o);
  ASSERT_EQ(r.upload(f), 0);
  r.present(320, 180, 16.0f / 9.0f, true, &trick);
  window.save(std::string(KELVO_TEST_OUTPUT) + (GetParam() ? "/overlay-rgb.ppm" : "/overlay-yuv.ppm"), 960, 540);

  EXPECT_GT(window.greenIn(48, 27, 200, 24), 50) << "the trick-play text where it always is";
  const Rect boxes[] = {r.overlay().statisticsBox(), r.overlay().digitsBox(), r.overlay().volumeBox()};
  for (const Rect& b : boxes) {
    ASSERT_GT(b.width(), 0);
    EXPECT_GE(b.left, 0);
    EXPECT_LE(b.right, 960);
    EXPECT_GE(b.top, 0);
    EXPECT_LE(b.bottom, 540);
    EXPECT_LT(window.brightness(b), 140) << "a dark box behind the text on a bright picture";
    EXPECT_GT(window.whiteIn(b), 20) << "light letters on it";
  }
  EXPECT_GT(boxes[0].top, 27 + 20) << "the statistics start under the trick-play line";
  EXPECT_EQ(window.greenIn(boxes[0].left, boxes[0].top, boxes[0].width(), boxes[0].height()), 0);
  EXPECT_GT(boxes[1].left, 480) << "digits on the right";
  EXPECT_GT(boxes[1].height(), 540 / 8) << "digits large";
  EXPECT_GT(boxes[2].top, 270) << "volume low on the picture";
  const Rect rec = r.overlay().recordingBox();
  ASSERT_GT(rec.width(), 0);
  EXPECT_TRUE(rec.left > boxes[2].right && rec.top > 270 && rec.right <= 960 && rec.bottom <= 540)
      << "the recording's mark in the bottom right corner, clear of the volume";
  EXPECT_LT(window.brightness(rec), 140) << "on a dark box";

  r.setOverlay(OverlayText{});
  ASSERT_EQ(r.upload(f), 0);
  r.present(320, 180, 16.0f / 9.0f, true, nullptr);
  for (const Rect& b : boxes) EXPECT_TRUE(isGrey(window.at((b.left + b.right) / 2, (b.top + b.bottom) / 2)));
}

INSTANTIATE_TEST_SUITE_P(Modes, RendererModes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Rgb" : "Yuv"; });

// Each way a picture reaches the window shows its colours in their places, pillarboxed in black: the
// software renderer's RGB path (straight into the window's pixels, and through the texture when
// text goes over it), its YUV texture, and the OpenGL renderer's YUV texture (here on Mesa's
// rasteriser, when the display offers OpenGL). A redraw without a new picture (text over the
// paused picture) still shows it.
struct ColourPath {
  const char* name;
  SdlVideoRenderer::Backend backend;
  SdlVideoRenderer::Mode mode;
  bool text;
};

void PrintTo(const ColourPath& path, std::ostream* out) { *out << path.name; }

class RendererColours : public ::testing::TestWithParam<ColourPath> {};

TEST_P(RendererColours, ShowsThePictureInItsColours) {
  const ColourPath& path = GetParam();
  ForeignWindow window(800, 300);
  ASSERT_TRUE(window.dpy);
  SdlVideoRenderer r;
  r.forceBackend(path.backend);
  r.forceMode(path.mode);
  ASSERT_TRUE(r.attach(window.win));
  if (path.backend == SdlVideoRenderer::Backend::Accelerated && !r.accelerated())
    GTEST_SKIP() << "no OpenGL on this display";
  ASSERT_TRUE(r.createFrameSurface(2000, 1100));
  const MyFrame f = quadrantFrame(640, 360);  // 16:9, shown 534 x 300 from x 133
  const std::string text = "Paused";
  const auto check = [&](const char* when) {
    const Rect t = r.lastTarget();
    EXPECT_EQ(t, (Rect{133, 0, 667, 300})) << when;
    const int qx[2] = {t.left + t.width() / 4, t.left + 3 * t.width() / 4};
    const int qy[2] = {t.top + 3 * t.height() / 8, t.top + 3 * t.height() / 4};  // under the text's line
    const Pixel want[2][2] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        const Pixel p = window.at(qx[x], qy[y]);
        EXPECT_TRUE(near(p, want[y][x])) << when << ": quadrant " << y << "," << x << " is " << p.r << " " << p.g
                                         << " " << p.b;
      }
    EXPECT_TRUE(isBlack(window.at(60, 150))) << when;
    EXPECT_TRUE(isBlack(window.at(740, 150))) << when;
  };
  for (int shown = 0; shown < 2; ++shown) {
    ASSERT_EQ(r.upload(f), 0);
    r.present(640, 360, 16.0f / 9.0f, true, path.text ? &text : nullptr);
    check(shown ? "the next picture" : "the first picture");
  }
  r.present(640, 360, 16.0f / 9.0f, true, &text);
  check("redrawn with text over it");
  EXPECT_GT(window.greenIn(133 + 26, 15, 150, 12), 10) << "the text over it";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RendererColours,
    ::testing::Values(
        ColourPath{"SoftwareRgb", SdlVideoRenderer::Backend::Software, SdlVideoRenderer::kRgb, false},
        ColourPath{"SoftwareRgbUnderText", SdlVideoRenderer::Backend::Software, SdlVideoRenderer::kRgb, true},
        ColourPath{"SoftwareYuv", SdlVideoRenderer::Backend::Software, SdlVideoRenderer::kYuv, false},
        ColourPath{"OpenGlYuv", SdlVideoRenderer::Backend::Accelerated, SdlVideoRenderer::kYuv, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SdlVideoRendererAttach, RefusesWindowIdsThatAreNotWindows) {
  SdlVideoRenderer r;
  EXPECT_FALSE(r.attach(0));
  EXPECT_FALSE(r.attach(0x7ffffff0));
  EXPECT_EQ(r.upload(greyFrame(16, 16)), -1);
  r.present(16, 16, 1.0f, true, nullptr);  // draws nothing and does not crash
}

TEST(SdlVideoRendererAttach, SkipsPicturesLargerThanTheFrameSurface) {
  ForeignWindow window(320, 240);
  ASSERT_TRUE(window.dpy);
  SdlVideoRenderer r;
  ASSERT_TRUE(r.attach(window.win));
  r.createFrameSurface(200, 100);
  EXPECT_EQ(r.upload(greyFrame(320, 180)), -1);
  EXPECT_EQ(r.upload(greyFrame(200, 100)), 0);
}

TEST(SdlVideoRendererAttach, SoftwareRendererWithoutNativeYuvTakesTheRgbPath) {
  ForeignWindow window(320, 240);
  ASSERT_TRUE(window.dpy);
  SdlVideoRenderer r;
  ASSERT_TRUE(r.attach(window.win));
  EXPECT_EQ(r.mode(), SdlVideoRenderer::kRgb);
}
