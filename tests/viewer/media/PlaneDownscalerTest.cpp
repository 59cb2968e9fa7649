// The plane shrinker against the general scaler library's bilinear filter on a plane with noise,
// sharp edges and gradients: the same picture for the sizes it covers (odd sizes and the right
// edge included), and a refusal for those it leaves to the library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "viewer/media/PlaneDownscaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

using namespace VidarinCore;

namespace {
// Grain over a ramp, with a white box whose edges fall between output samples.
std::vector<std::uint8_t> testPlane(int w, int h, int stride) {
  std::vector<std::uint8_t> p(std::size_t(stride) * h, 0);
  unsigned seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245 + 12345;
      const int grain = int((seed >> 16) % 61) - 30;
      int v = 16 + (x * 200) / w + grain;
      if (x > w / 3 && x < w / 2 && y > h / 4 && y < h / 2) v = 235;
      p[std::size_t(y) * stride + x] = std::uint8_t(std::clamp(v, 0, 255));
    }
  return p;
}

std::vector<std::uint8_t> library(const std::vector<std::uint8_t>& src, int sw, int sh, int stride, int w, int h) {
  std::vector<std::uint8_t> out(std::size_t(w) * h);
  SwsContext* c = sws_getContext(sw, sh, AV_PIX_FMT_GRAY8, w, h, AV_PIX_FMT_GRAY8, SWS_BILINEAR, nullptr, nullptr,
                                 nullptr);
  const std::uint8_t* s[4] = {src.data(), nullptr, nullptr, nullptr};
  const int ss[4] = {stride, 0, 0, 0};
  std::uint8_t* d[4] = {out.data(), nullptr, nullptr, nullptr};
  const int ds[4] = {w, 0, 0, 0};
  sws_scale(c, s, ss, 0, sh, d, ds);
  sws_freeContext(c);
  return out;
}
}  // namespace

TEST(PlaneDownscaler, ShrinksAsTheLibrarysBilinearFilterDoes) {
  struct Case {
    const char* what;
    int sw, sh, w, h;
  } cases[] = {
      {"1080p luma into 720p", 1920, 1080, 1280, 720},
      {"1080p chroma into 720p", 960, 540, 640, 360},
      {"odd sizes, a last group of three", 1001, 563, 667, 375},
      {"narrower only", 1920, 1080, 1600, 1080},
      {"PAL into 16:9 at 640", 720, 576, 640, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int stride = c.sw + 40;  // the decoder's rows are longer than the picture
    const std::vector<std::uint8_t> src = testPlane(c.sw, c.sh, stride);
    PlaneDownscaler s;
    ASSERT_TRUE(s.prepare(c.sw, c.sh, c.w, c.h));
    const int outStride = c.w + 64;
    std::vector<std::uint8_t> out(std::size_t(outStride) * c.h + 16, 7);
    s.scale(src.data(), stride, out.data(), outStride);
    const std::vector<std::uint8_t> want = library(src, c.sw, c.sh, stride, c.w, c.h);
    double squared = 0;
    int worst = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const int d = int(out[std::size_t(y) * outStride + x]) - want[std::size_t(y) * c.w + x];
        squared += d * d;
        worst = std::max(worst, std::abs(d));
      }
    const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(squared / (c.w * c.h), 1e-9));
    EXPECT_GT(psnr, 50.0);
    EXPECT_LE(worst, 3) << "no sample far off, the edges of the picture included";
    EXPECT_EQ(out[std::size_t(c.h - 1) * outStride + c.w], 7) << "nothing written past a row";
  }
}

TEST(PlaneDownscaler, LeavesOtherSizesToTheLibrary) {
  PlaneDownscaler s;
  EXPECT_FALSE(s.prepare(1920, 1080, 1920, 720)) << "as wide";
  EXPECT_FALSE(s.prepare(1280, 720, 1920, 1080)) << "larger";
  EXPECT_FALSE(s.prepare(1920, 1080, 1280, 1088)) << "taller";
  EXPECT_FALSE(s.prepare(1920, 1080, 960, 540)) << "halved: the taps spread beyond one load";
  EXPECT_FALSE(s.prepare(1920, 1080, 0, 0));
  EXPECT_TRUE(s.prepare(1920, 1080, 1280, 720));
}
