// The H.264 unit helpers: telling key pictures from others, and joining the pieces of a picture
// that the server split into units of the same timestamp.
#include "viewer/media/H264Units.h"

#include <gtest/gtest.h>

#include <climits>

using namespace VidarinCore;

namespace {
MyPacket piece(std::int64_t dts, std::vector<std::uint8_t> bytes, int seq = 1) {
  MyPacket p;
  p.dts = dts;
  p.sequence = seq;
  p.size = static_cast<std::int32_t>(bytes.size());
  p.data = std::move(bytes);
  return p;
}
MyPacket endMarker() {
  MyPacket p;
  p.size = -1;
  return p;
}
constexpr int kPiece = 65535;  // the most one wire unit carries

std::vector<std::uint8_t> full(std::uint8_t fill) { return std::vector<std::uint8_t>(kPiece, fill); }
}  // namespace

// A unit shorter than a full piece is a whole access unit: it goes to the decoder at once, not a
// picture later when the next unit arrives.
TEST(AccessUnitJoiner, AShortPieceIsAWholeUnitAtOnce) {
  AccessUnitJoiner j;
  auto done = j.push(piece(100, {1, 2}));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->data, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_FALSE(j.holding());
}

TEST(AccessUnitJoiner, FullPiecesAreJoinedUntilAShorterOneEndsTheUnit) {
  AccessUnitJoiner j;
  EXPECT_FALSE(j.push(piece(100, full(1))));
  EXPECT_FALSE(j.push(piece(100, full(2))));
  auto done = j.push(piece(100, {3}));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->dts, 100);
  EXPECT_EQ(done->size, 2 * kPiece + 1);
  EXPECT_EQ(done->data.front(), 1);
  EXPECT_EQ(done->data[kPiece], 2);
  EXPECT_EQ(done->data.back(), 3);
  // An empty piece ends a unit whose size is a whole number of full pieces.
  EXPECT_FALSE(j.push(piece(200, full(4))));
  done = j.push(piece(200, {}));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->size, kPiece);
}

// Rewinding to the start repeats the first key frame with the same timestamp: every copy is a
// picture of its own, never glued to the one before.
TEST(AccessUnitJoiner, RepeatedUnitsWithTheSameTimestampStaySeparate) {
  AccessUnitJoiner j;
  for (int copy = 0; copy < 3; ++copy) {
    auto small = j.push(piece(0, {5, 6, 7}));
    ASSERT_TRUE(small) << "copy " << copy;
    EXPECT_EQ(small->size, 3);
    EXPECT_FALSE(j.push(piece(0, full(9))));
    auto big = j.push(piece(0, {8}));
    ASSERT_TRUE(big) << "copy " << copy;
    EXPECT_EQ(big->size, kPiece + 1);
  }
}

TEST(AccessUnitJoiner, ANewSequenceOrTimestampEndsAnOpenUnit) {
  struct Case {
    const char* what;
    std::int64_t dts;
    int seq;
  } cases[] = {{"new sequence", 100, 2}, {"new timestamp", 140, 1}};
  for (const Case& c : cases) {
    AccessUnitJoiner j;
    EXPECT_FALSE(j.push(piece(100, full(1), 1)));
    auto done = j.push(piece(c.dts, full(2), c.seq));
    ASSERT_TRUE(done) << c.what;
    EXPECT_EQ(done->sequence, 1);
    EXPECT_EQ(done->size, kPiece);
    EXPECT_TRUE(j.holding()) << c.what << ": the new full piece may still grow";
  }
  // A short unit right after an open one: both are complete, in order.
  AccessUnitJoiner j;
  j.push(piece(100, full(1)));
  auto first = j.push(piece(140, {2}));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->dts, 100);
  auto second = j.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->dts, 140);
  EXPECT_FALSE(j.holding());
}

TEST(AccessUnitJoiner, EndMarkerReleasesTheOpenUnitFirst) {
  AccessUnitJoiner j;
  j.push(piece(100, full(1)));
  auto done = j.push(endMarker());
  ASSERT_TRUE(done);
  EXPECT_EQ(done->size, kPiece);
  auto after = j.next();
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->isEndMarker());
  EXPECT_FALSE(j.next());

  AccessUnitJoiner empty;
  auto marker = empty.push(endMarker());
  ASSERT_TRUE(marker);
  EXPECT_TRUE(marker->isEndMarker());
}

TEST(AccessUnitJoiner, OversizedUnitsKeepTheirFullSizeSoTheyAreDropped) {
  AccessUnitJoiner j;
  const int pieces = AccessUnitJoiner::kMaxUnitBytes / kPiece + 2;
  for (int i = 0; i < pieces; ++i) j.push(piece(7, full(0)));
  auto done = j.push(piece(7, {1}));
  ASSERT_TRUE(done);
  EXPECT_GE(done->size, AccessUnitJoiner::kMaxUnitBytes);
  EXPECT_LT(done->data.size(), std::size_t(AccessUnitJoiner::kMaxUnitBytes) + 65536);
}

// The stream ends behind an open unit: it is handed over as it is, once.
TEST(AccessUnitJoiner, ReleaseHandsOverTheOpenUnit) {
  AccessUnitJoiner j;
  EXPECT_FALSE(j.release());
  j.push(piece(100, full(1)));
  j.push(piece(100, full(2)));
  auto open = j.release();
  ASSERT_TRUE(open);
  EXPECT_EQ(open->size, 2 * kPiece);
  EXPECT_FALSE(j.holding());
  EXPECT_FALSE(j.release());
}

// A server that never ends a picture: its size stays a large positive number (dropped by the
// decoder as too large), never one that wraps round and reads as the end marker.
TEST(AccessUnitJoiner, AnEndlessPictureNeverReadsAsTheEndMarker) {
  AccessUnitJoiner j;
  // Only the sizes matter here: pieces that say they are full but carry nothing keep it quick.
  MyPacket fullPiece = piece(7, {});
  fullPiece.size = kPiece;
  const int pieces = INT_MAX / kPiece + 2;
  for (int i = 0; i < pieces; ++i) ASSERT_FALSE(j.push(fullPiece)) << i;
  auto done = j.push(piece(7, {1}));
  ASSERT_TRUE(done);
  EXPECT_FALSE(done->isEndMarker());
  EXPECT_GE(done->size, AccessUnitJoiner::kMaxUnitBytes);
}

// A joiner that keeps more than the decoder takes: the recorder and the store get such a picture whole.
TEST(AccessUnitJoiner, KeepsWhatItIsToldToKeep) {
  AccessUnitJoiner j(4 * AccessUnitJoiner::kMaxUnitBytes);
  const int pieces = AccessUnitJoiner::kMaxUnitBytes / kPiece + 2;
  for (int i = 0; i < pieces; ++i) j.push(piece(7, full(std::uint8_t(i))));
  auto done = j.push(piece(7, {1}));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->size, pieces * kPiece + 1);
  EXPECT_EQ(done->data.size(), std::size_t(done->size));
  EXPECT_EQ(done->data[std::size_t(pieces - 1) * kPiece], std::uint8_t(pieces - 1));
}

TEST(H264Units, TellsKeyPicturesFromOthers) {
  const std::vector<std::uint8_t> idr{0, 0, 0, 1, 0x09, 0xf0, 0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xce, 0, 0, 1, 0x65, 0x88};
  const std::vector<std::uint8_t> other{0, 0, 0, 1, 0x09, 0xf0, 0, 0, 1, 0x41, 0x9a, 0, 0, 1, 0x65};
  // The same pictures length-prefixed, as a stream kept in its original file form sends them.
  const std::vector<std::uint8_t> prefixedIdr{0, 0, 0, 2, 0x09, 0xf0, 0, 0, 0, 2, 0x67, 0x42, 0, 0, 0, 2, 0x65, 0x88};
  const std::vector<std::uint8_t> prefixedOther{0, 0, 0, 2, 0x09, 0xf0, 0, 0, 0, 2, 0x41, 0x9a, 0, 0, 0, 2, 0x65, 0x88};
  const struct {
    const char* what;
    const std::uint8_t* data;
    std::size_t size;
    bool key;
  } cases[] = {
      {"IDR", idr.data(), idr.size(), true},
      {"another picture first", other.data(), other.size(), false},
      {"length-prefixed IDR", prefixedIdr.data(), prefixedIdr.size(), true},
      {"length-prefixed other picture first", prefixedOther.data(), prefixedOther.size(), false},
      {"nothing", nullptr, 0, false},
      {"cut before the picture", idr.data(), 3, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isKeyPicture(c.data, c.size), c.key) << c.what;
}
