// Joining the pieces of a picture that the server split into units of the same timestamp.
#include "viewer/media/AccessUnitJoiner.h"

#include <gtest/gtest.h>

using namespace VidarinCore;

namespace {
// Each piece sets `size` to its byte count, so a joined unit's size can be checked against the sum
// of its pieces. Pieces default to sequence 1, so they differ only by timestamp unless a test
// passes another sequence.
MyPacket piece(std::int64_t dts, std::vector<std::uint8_t> bytes, int seq = 1) {
  MyPacket p;
  p.dts = dts;
  p.sequence = seq;
  p.size = static_cast<std::int32_t>(bytes.size());
  p.data = std::move(bytes);
  return p;
}
// Only `size` is set, to -1; the second half of the end-marker test shows that `isEndMarker()`
// recognises such a packet.
MyPacket endMarker() {
  MyPacket p;
  p.size = -1;
  return p;
}
}  // namespace

// The first two pushes are held and return nothing. The piece with timestamp 200 releases the
// earlier unit: timestamp 100, size 2+1=3, and its bytes in push order.
TEST(AccessUnitJoiner, JoinsPiecesUntilTheTimestampChanges) {
  AccessUnitJoiner j;
  EXPECT_FALSE(j.push(piece(100, {1, 2})));
  EXPECT_FALSE(j.push(piece(100, {3})));
  auto done = j.push(piece(200, {4}));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->dts, 100);
  EXPECT_EQ(done->size, 3);
  EXPECT_EQ(done->data, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(AccessUnitJoiner, ANewSequenceStartsANewUnit) {
  AccessUnitJoiner j;
  j.push(piece(100, {1}, 1));
  // The timestamp is unchanged, yet the new sequence number releases the held unit with its own
  // sequence (1) and its one byte.
  auto done = j.push(piece(100, {2}, 2));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->sequence, 1);
  EXPECT_EQ(done->size, 1);
}

TEST(AccessUnitJoiner, EndMarkerReleasesTheHeldUnitFirst) {
  AccessUnitJoiner j;
  j.push(piece(100, {1}));
  auto done = j.push(endMarker());
  ASSERT_TRUE(done);
  EXPECT_EQ(done->size, 1);
  EXPECT_TRUE(j.endPending());

  AccessUnitJoiner empty;
  auto marker = empty.push(endMarker());
  ASSERT_TRUE(marker);
  EXPECT_TRUE(marker->isEndMarker());
}

// The pieces add up to more than kMaxUnitBytes by at least one whole piece. The released unit
// reports a size of at least the limit, but it stores less than one piece past the limit.
TEST(AccessUnitJoiner, OversizedUnitsKeepTheirFullSizeSoTheyAreDropped) {
  AccessUnitJoiner j;
  const int pieces = AccessUnitJoiner::kMaxUnitBytes / 65535 + 2;
  for (int i = 0; i < pieces; ++i) j.push(piece(7, std::vector<std::uint8_t>(65535)));
  auto done = j.push(piece(8, {1}));
  ASSERT_TRUE(done);
  EXPECT_GE(done->size, AccessUnitJoiner::kMaxUnitBytes);
  EXPECT_LT(done->data.size(), std::size_t(AccessUnitJoiner::kMaxUnitBytes) + 65536);
}
