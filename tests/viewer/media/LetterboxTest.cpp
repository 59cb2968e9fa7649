// Picture geometry: aspect, display size, letterbox rectangle and on-screen text size.
#include "viewer/media/Letterbox.h"

#include <gtest/gtest.h>

using namespace VidarinCore;

// With a sample aspect numerator of 0 the aspect falls back to width over height, so 1920x1080
// gives 16:9 whether the ratio is 0/1 or 1/1. A 480x480 picture with 4:3 samples gives 4:3, and
// 720x576 with 16:15 gives 16/15 × 720/576. An empty picture gives 0, not a division by zero.
TEST(Letterbox, DisplayAspectComesFromTheSampleAspectRatioOrThePictureShape) {
  EXPECT_FLOAT_EQ(displayAspect(1920, 1080, 0, 1), 1920.0f / 1080.0f);
  EXPECT_FLOAT_EQ(displayAspect(1920, 1080, 1, 1), 1920.0f / 1080.0f);
  EXPECT_FLOAT_EQ(displayAspect(480, 480, 4, 3), 4.0f / 3.0f);
  EXPECT_FLOAT_EQ(displayAspect(720, 576, 16, 15), float(16.0 / 15 * 720 / 576));
  EXPECT_FLOAT_EQ(displayAspect(0, 0, 1, 1), 0.0f);
}

TEST(Letterbox, DisplaySizeRoundsToEvenAndClearsTheBitOfValueTwo) {
  struct Case {
    int w, h;
    float aspect;
    Size expected;
  } cases[] = {
      {1920, 1080, 1920.0f / 1080.0f, {1920, 1080}},
      {640, 480, 4.0f / 3.0f, {640, 480}},
      {480, 480, 4.0f / 3.0f, {480, 360}},  // wider than coded: height shrinks instead
      {400, 350, 1.0f, {348, 350}},         // 350 has the bit of value 2 set
      {10, 3, 1.5f, {4, 3}},                // 4.5 rounds to the even 4
      {10, 5, 1.5f, {8, 5}},                // 7.5 rounds to the even 8
      {320, 240, 0.0f, {320, 240}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(displaySize(c.w, c.h, c.aspect), c.expected) << c.w << "x" << c.h << " @" << c.aspect;
}

// The rectangle's last two values are its right and bottom edges. Traced: 640x480 in 1000x500 is
// limited by the height, so it is about 666 wide and (1000 − 666) / 2 = 167 from the left.
// 1920x1080 in 1000x1000 is 562 tall and starts at 219. A small 320x240 is scaled up to 960x720. A
// 0x0 window gives an empty rectangle.
TEST(Letterbox, CentresThePictureWithBarsOnTheSpareSides) {
  struct Case {
    const char* what;
    int W, H;
    Size d;
    Rect expected;
  } cases[] = {
      {"4:3 in 1000x500: pillar-boxed about 666 wide", 1000, 500, {640, 480}, {167, 0, 833, 500}},
      {"16:9 in 1000x1000: letterboxed", 1000, 1000, {1920, 1080}, {0, 219, 1000, 781}},
      {"exact fit", 1920, 1080, {1920, 1080}, {0, 0, 1920, 1080}},
      {"16:9 in 4:3 window", 640, 480, {1280, 720}, {0, 60, 640, 420}},
      {"small picture grows", 1280, 720, {320, 240}, {160, 0, 1120, 720}},
      {"no window", 0, 0, {640, 480}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(letterbox(c.W, c.H, c.d), c.expected) << c.what;
}

// Values truncate. The text height is picture height / 13 / 2, so 540 gives 20, 500 gives 19, 562
// gives 21 and 12 gives 0. The offsets are width / 20 and height / 20 from the picture's corner,
// for example 666 / 20 = 33 and 562 / 20 = 28.
TEST(Letterbox, TextHeightIsHalfAThirteenthOfThePictureAndSitsOneTwentiethIn) {
  struct Case {
    Rect picture;
    int height, x, y;
  } cases[] = {
      {{0, 0, 960, 540}, 20, 48, 27},
      {{167, 0, 833, 500}, 19, 167 + 33, 25},
      {{0, 219, 1000, 781}, 21, 50, 219 + 28},
      {{0, 0, 100, 12}, 0, 5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(osdFontHeight(c.picture), c.height);
    EXPECT_EQ(osdTextX(c.picture), c.x);
    EXPECT_EQ(osdTextY(c.picture), c.y);
  }
}
