// Packet queue: order, byte count, end markers, flushing and a bounded wait.
#include "viewer/media/PacketQueue.h"

#include <gtest/gtest.h>

#include <thread>

using namespace VidarinCore;

namespace {
// pts is set one above dts so the test can tell the two apart after the copy.
UnitRecord unit(std::int64_t dts, const std::vector<std::uint8_t>& bytes) {
  UnitRecord r;
  r.dts = dts;
  r.pts = dts + 1;
  r.data = bytes.data();
  r.size = static_cast<std::int32_t>(bytes.size());
  return r;
}
}  // namespace

// put returns 0 and stores the sequence it is given in the packet. bytes() counts only the payload
// still queued, here 3 + 2 = 5, then 2 after one get.
TEST(PacketQueue, KeepsOrderCopiesPayloadAndCountsBytes) {
  PacketQueue q;
  std::vector<std::uint8_t> a{1, 2, 3}, b{4, 5};
  ASSERT_EQ(q.put(unit(10, a), 3), 0);
  ASSERT_EQ(q.put(unit(20, b), 3), 0);
  a[0] = 99;  // the queue holds its own copy
  EXPECT_EQ(q.bytes(), 5);
  MyPacket p;
  ASSERT_EQ(q.get(p), 0);
  EXPECT_EQ(p.dts, 10);
  EXPECT_EQ(p.pts, 11);
  EXPECT_EQ(p.sequence, 3);
  EXPECT_EQ(p.data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(q.bytes(), 2);
  ASSERT_EQ(q.get(p), 0);
  EXPECT_EQ(p.dts, 20);
  EXPECT_EQ(q.bytes(), 0);
}

// An empty unit loses its dts (kNoTime), and the end marker, size −1, has no pts. Neither adds to
// the byte count.
TEST(PacketQueue, EmptyUnitsAndEndMarkersCarryNoTimesOrBytes) {
  PacketQueue q;
  UnitRecord empty;
  empty.dts = 5;
  empty.size = 0;
  UnitRecord end;
  end.size = -1;
  q.put(empty, 1);
  q.put(end, 1);
  EXPECT_EQ(q.bytes(), 0);
  MyPacket p;
  q.get(p);
  EXPECT_EQ(p.size, 0);
  EXPECT_EQ(p.dts, kNoTime);
  q.get(p);
  EXPECT_TRUE(p.isEndMarker());
  EXPECT_EQ(p.pts, kNoTime);
}

// After a flush, a get with a 20 ms wait on the empty queue returns −1.
TEST(PacketQueue, FlushDropsEverythingAndGetGivesUpAfterItsWait) {
  PacketQueue q;
  std::vector<std::uint8_t> a(1000);
  q.put(unit(1, a), 0);
  q.put(unit(2, a), 0);
  q.flush();
  EXPECT_EQ(q.bytes(), 0);
  EXPECT_EQ(q.count(), 0u);
  MyPacket p;
  EXPECT_EQ(q.get(p, std::chrono::milliseconds(20)), -1);
}

// The writer puts after 50 ms. The get, allowed 30 s, wakes on that put and returns 0.
TEST(PacketQueue, WaitingGetWakesOnPut) {
  PacketQueue q;
  std::vector<std::uint8_t> a{7};
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    q.put(unit(1, a), 0);
  });
  MyPacket p;
  EXPECT_EQ(q.get(p, std::chrono::seconds(30)), 0);
  EXPECT_EQ(p.data[0], 7);
  writer.join();
}
