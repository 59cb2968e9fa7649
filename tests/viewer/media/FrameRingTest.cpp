// Picture ring: planes copied contiguously (or scaled down to the size shown), full ring and oversized
// pictures dropped.
#include "viewer/media/FrameRing.h"

#include <gtest/gtest.h>

using namespace VidarinCore;

namespace {
struct Planes {
  std::vector<std::uint8_t> y, u, v;
  PictureView view;
  // Chroma planes hold (h + 1) / 2 rows, as the decoder gives them for an odd height.
  Planes(int w, int h, int stride, std::uint8_t fill)
      : y(std::size_t(stride) * h, fill),
        u(std::size_t(stride / 2) * ((h + 1) / 2), fill + 1),
        v(std::size_t(stride / 2) * ((h + 1) / 2), fill + 2) {
    view.planes[0] = y.data();
    view.planes[1] = u.data();
    view.planes[2] = v.data();
    view.linesize[0] = stride;
    view.linesize[1] = view.linesize[2] = stride / 2;
    view.width = w;
    view.height = h;
  }
};
}  // namespace

TEST(FrameRing, CopiesPlanesContiguouslyWithStridesAndTime) {
  FrameRing ring;
  Planes p(6, 4, 8, 10);
  ASSERT_TRUE(ring.push(p.view, 1.5));
  const MyFrame* f = ring.peek();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->width, 6);
  EXPECT_EQ(f->height, 4);
  EXPECT_DOUBLE_EQ(f->time, 1.5);
  EXPECT_EQ(f->linesize[0], 8);
  EXPECT_EQ(f->planes[1], f->planes[0] + 8 * 4);
  EXPECT_EQ(f->planes[2], f->planes[1] + 4 * 2);
  EXPECT_EQ(f->planes[0][31], 10);
  EXPECT_EQ(f->planes[1][7], 11);
  EXPECT_EQ(f->planes[2][7], 12);
}

TEST(FrameRing, HoldsFivePicturesAndDropsTheSixth) {
  FrameRing ring;
  Planes p(4, 4, 4, 0);
  for (int i = 0; i < FrameRing::kCapacity; ++i) EXPECT_TRUE(ring.push(p.view, i));
  EXPECT_FALSE(ring.push(p.view, 99));
  EXPECT_EQ(ring.count(), 5);
  for (int i = 0; i < FrameRing::kCapacity; ++i) {
    EXPECT_DOUBLE_EQ(ring.peek()->time, i);
    ring.advance();
  }
  EXPECT_TRUE(ring.isEmpty());
  EXPECT_EQ(ring.peek(), nullptr);
  ring.advance();  // advancing an empty ring changes nothing
  EXPECT_EQ(ring.count(), 0);
}

TEST(FrameRing, SkipsPicturesThatDoNotFitASlot) {
  struct Case {
    int w, h, stride;
    bool fits;
  } cases[] = {
      {1920, 1080, 1920, true},
      {1920, 1088, 1920, true},
      {1920, 1088, 2560, true},   // exactly the slot
      {1920, 1088, 2688, false},  // padded strides make it too big although the picture is 1080p-sized
      {2560, 1440, 2560, false},
      {0, 10, 16, false},
  };
  for (const Case& c : cases) {
    FrameRing ring;
    Planes p(c.w, c.h, c.stride, 0);
    EXPECT_EQ(ring.push(p.view, 0), c.fits) << c.w << "x" << c.h << " stride " << c.stride;
  }
}

TEST(FrameRing, ResetEmptiesTheRing) {
  FrameRing ring;
  Planes p(4, 4, 4, 0);
  ring.push(p.view, 1);
  ring.push(p.view, 2);
  ring.reset();
  EXPECT_TRUE(ring.isEmpty());
  ring.push(p.view, 3);
  EXPECT_DOUBLE_EQ(ring.peek()->time, 3);
}

// A flush (seek, speed change) resets the ring while the display thread still shows the picture it
// peeked: the decoder must not write into that slot, and the display's advance must not drop the
// first picture of the new request.
TEST(FrameRing, ResetWhileAPictureIsHeldKeepsItsSlotUntilTheReaderLetsGo) {
  FrameRing ring;
  Planes old(4, 4, 4, 7);
  Planes fresh(4, 4, 4, 50);
  ring.push(old.view, 1);
  ring.push(old.view, 2);
  const MyFrame* shown = ring.peek();
  ASSERT_NE(shown, nullptr);
  ring.reset();
  EXPECT_TRUE(ring.isEmpty());
  for (int i = 0; i < FrameRing::kCapacity - 1; ++i) EXPECT_TRUE(ring.push(fresh.view, 10 + i));
  EXPECT_TRUE(ring.isFull());
  EXPECT_FALSE(ring.push(fresh.view, 99));  // the held slot is not free yet
  EXPECT_DOUBLE_EQ(shown->time, 1);
  EXPECT_EQ(shown->planes[0][0], 7);

  ring.advance();  // lets go of the old picture only
  EXPECT_EQ(ring.count(), FrameRing::kCapacity - 1);
  EXPECT_FALSE(ring.isFull());
  for (int i = 0; i < FrameRing::kCapacity - 1; ++i) {
    ASSERT_NE(ring.peek(), nullptr);
    EXPECT_DOUBLE_EQ(ring.peek()->time, 10 + i);
    ring.advance();
  }
  EXPECT_TRUE(ring.isEmpty());
}

TEST(FrameRing, ResetAfterTheReaderPeekedPastTheEndFreesEverySlot) {
  FrameRing ring;
  Planes p(4, 4, 4, 0);
  ring.push(p.view, 1);
  ring.peek();
  ring.advance();
  EXPECT_EQ(ring.peek(), nullptr);  // the reader holds nothing now
  ring.reset();
  for (int i = 0; i < FrameRing::kCapacity; ++i) EXPECT_TRUE(ring.push(p.view, i));
  EXPECT_TRUE(ring.isFull());
  EXPECT_DOUBLE_EQ(ring.peek()->time, 0);
}

// The renderer reads (h + 1) / 2 chroma rows; the last one of an odd-height picture must be the
// picture's own, not what an earlier, taller picture left in the slot.
TEST(FrameRing, OddHeightCopiesTheLastChromaRowToo) {
  FrameRing ring;
  Planes tall(6, 8, 8, 100);
  ASSERT_TRUE(ring.push(tall.view, 0.0));
  ring.peek();
  ring.advance();
  for (int h : {5, 7}) {
    SCOPED_TRACE(h);
    Planes p(6, h, 8, 10);
    const int rows = (h + 1) / 2;
    p.u.back() = 77;  // last byte of the last chroma row
    p.v.back() = 88;
    ASSERT_TRUE(ring.push(p.view, 1.0));
    const MyFrame* f = ring.peek();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->planes[2], f->planes[1] + 4 * rows) << "V follows all U rows";
    EXPECT_EQ(f->planes[1][4 * rows - 1], 77);
    EXPECT_EQ(f->planes[2][4 * rows - 1], 88);
    ring.advance();
  }
}

// With the size the picture is shown at, the slot holds the picture scaled down to exactly that
// size, colours kept and pixels square; a size that is not smaller leaves the picture as it is.
TEST(FrameRing, ScalesDownToTheFitSizeOnlyWhenSmaller) {
  struct Case {
    const char* what;
    Size fit;
    int width, height, sarNum;
  } cases[] = {
      {"1080p into 720p", {1280, 720}, 1280, 720, 0},
      {"odd sizes", {333, 187}, 333, 187, 0},
      {"narrower only", {1200, 1080}, 1200, 1080, 0},
      {"same size", {1920, 1080}, 1920, 1080, 4},
      {"larger", {2560, 1440}, 1920, 1080, 4},
      {"none", {}, 1920, 1080, 4},
  };
  Planes p(1920, 1080, 1920, 100);
  p.view.sarNum = 4;
  p.view.sarDen = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameRing ring;
    ASSERT_TRUE(ring.push(p.view, 2.0, c.fit));
    const MyFrame* f = ring.peek();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, c.width);
    EXPECT_EQ(f->height, c.height);
    EXPECT_EQ(f->sarNum, c.sarNum);
    EXPECT_DOUBLE_EQ(f->time, 2.0);
    const int cw = (c.width + 1) / 2, ch = FrameRing::chromaRows(c.height);
    EXPECT_GE(f->linesize[0], c.width);
    EXPECT_GE(f->linesize[1], cw);
    EXPECT_GE(f->planes[1], f->planes[0] + std::ptrdiff_t(f->linesize[0]) * c.height) << "planes overlap";
    EXPECT_GE(f->planes[2], f->planes[1] + std::ptrdiff_t(f->linesize[1]) * ch) << "planes overlap";
    // A flat picture stays flat: every visible sample of the last row keeps its value.
    for (int x = 0; x < c.width; ++x) ASSERT_EQ(f->planes[0][std::size_t(f->linesize[0]) * (c.height - 1) + x], 100);
    for (int x = 0; x < cw; ++x) {
      ASSERT_EQ(f->planes[1][std::size_t(f->linesize[1]) * (ch - 1) + x], 101);
      ASSERT_EQ(f->planes[2][std::size_t(f->linesize[2]) * (ch - 1) + x], 102);
    }
  }
}
