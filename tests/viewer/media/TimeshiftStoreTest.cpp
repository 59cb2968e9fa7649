// Timeshift store: spill to one file, bounds by length and size, damaged units, a file that cannot
// be written, key pictures, and the files of viewers that were killed.
#include "viewer/media/TimeshiftStore.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace VidarinCore;
namespace fs = std::filesystem;

namespace {

const fs::path kOut = fs::path(KELVO_TEST_OUTPUT) / "timeshift-store";

std::vector<std::uint8_t> bytesOf(int n, int size) {
  std::vector<std::uint8_t> b(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) b[std::size_t(i)] = std::uint8_t(n * 7 + i);
  return b;
}

// Units of 100 bytes, a tenth of a second apart, every tenth a key picture.
void fill(TimeshiftStore& store, int from, int to) {
  for (int n = from; n < to; ++n) {
    const auto b = bytesOf(n, 100);
    store.append(TimeshiftStore::Kind::Video, n % 10 == 0, n, n * 0.1, b.data(), 100);
  }
}

fs::path freshFolder(const std::string& name) {
  const fs::path p = kOut / name;
  fs::remove_all(p);
  return p;
}

TimeshiftStore::Limits limits(double seconds, std::int64_t bytes, std::int64_t memory) {
  TimeshiftStore::Limits l;
  l.seconds = seconds;
  l.bytes = bytes;
  l.memoryBytes = memory;
  return l;
}

}  // namespace

TEST(TimeshiftStore, SpillsOlderUnitsToOneFileAndReadsEverythingBack) {
  const fs::path dir = freshFolder("spill");
  {
    TimeshiftStore store(limits(100, 100000, 1000), dir.string());
    fill(store, 0, 50);
    EXPECT_LE(store.memoryBytes(), 1000);
    EXPECT_EQ(store.bytes(), 5000);
    EXPECT_EQ(store.filePath(), TimeshiftStore::pathFor(dir.string()));
    EXPECT_TRUE(fs::exists(store.filePath()));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1) << "one file";
    TimeshiftStore::Unit u;
    for (int n = 0; n < 50; ++n) {
      ASSERT_TRUE(store.read(std::uint64_t(n), u)) << n;
      EXPECT_EQ(u.data, bytesOf(n, 100)) << n;
      EXPECT_EQ(u.stamp, n);
    }
    EXPECT_FALSE(store.memoryOnly());
  }
  EXPECT_FALSE(fs::exists(TimeshiftStore::pathFor(dir.string()))) << "deleted with the store";
}

struct BoundCase {
  const char* name;
  double seconds;
  std::int64_t bytes;
  std::uint64_t firstKept;  // of 200 units
};

class TimeshiftBound : public testing::TestWithParam<BoundCase> {};

TEST_P(TimeshiftBound, DropsTheOldestUnitsAndKeepsTheRestIntact) {
  const BoundCase& c = GetParam();
  TimeshiftStore store(limits(c.seconds, c.bytes, 700), freshFolder(c.name).string());
  fill(store, 0, 200);
  EXPECT_EQ(store.first(), c.firstKept);
  EXPECT_EQ(store.end(), 200u);
  EXPECT_LE(store.bytes(), c.bytes);
  EXPECT_LE(store.newestSeconds() - store.oldestSeconds(), c.seconds + 1e-9);
  // The file is used as a ring no larger than the size bound.
  EXPECT_LE(fs::file_size(store.filePath()), std::uintmax_t(c.bytes));
  TimeshiftStore::Unit u;
  EXPECT_FALSE(store.read(c.firstKept - 1, u));
  for (std::uint64_t n = store.first(); n < store.end(); ++n) {
    ASSERT_TRUE(store.read(n, u)) << n;
    EXPECT_EQ(u.data, bytesOf(int(n), 100)) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, TimeshiftBound,
                         testing::Values(BoundCase{"ByLength", 5.0, 1000000, 150},
                                         BoundCase{"BySize", 1000.0, 3050, 170}),
                         [](const testing::TestParamInfo<BoundCase>& i) { return std::string(i.param.name); });

TEST(TimeshiftStore, ADamagedUnitOnTheFileIsSkippedNotReturned) {
  TimeshiftStore store(limits(100, 100000, 500), freshFolder("damaged").string());
  fill(store, 0, 20);
  {
    std::fstream f(store.filePath(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(150);  // inside the second unit
    f.put('\x5a').put('\x5b');
  }
  TimeshiftStore::Unit u;
  EXPECT_TRUE(store.read(0, u));
  EXPECT_FALSE(store.read(1, u)) << "damaged: never handed on";
  EXPECT_TRUE(u.data.empty());
  EXPECT_TRUE(store.read(2, u));
  EXPECT_EQ(u.data, bytesOf(2, 100));
}

TEST(TimeshiftStore, AFolderThatCannotBeWrittenKeepsTheStoreInMemoryWithOneNotice) {
  const fs::path notAFolder = freshFolder("blocked");
  fs::create_directories(notAFolder.parent_path());
  std::ofstream(notAFolder) << "a file where the folder should be";
  TimeshiftStore store(limits(100, 100000, 500), (notAFolder / "kelvo").string());
  fill(store, 0, 30);
  EXPECT_TRUE(store.memoryOnly());
  EXPECT_TRUE(store.takeFallbackNotice());
  EXPECT_FALSE(store.takeFallbackNotice()) << "said once";
  TimeshiftStore::Unit u;
  for (std::uint64_t n = 0; n < 30; ++n) EXPECT_TRUE(store.read(n, u)) << "nothing lost";
  fs::remove(notAFolder);
}

TEST(TimeshiftStore, KeyPictureAtOrBeforeATime) {
  TimeshiftStore store(limits(100, 100000, 100000), "");
  fill(store, 0, 35);
  EXPECT_EQ(store.keyAtOrBefore(2.55), std::optional<std::uint64_t>(20));
  EXPECT_EQ(store.keyAtOrBefore(3.0), std::optional<std::uint64_t>(30));
  EXPECT_EQ(store.keyAtOrBefore(-4.0), std::optional<std::uint64_t>(0)) << "the oldest when all are later";
  TimeshiftStore empty(limits(100, 100000, 100000), "");
  EXPECT_FALSE(empty.keyAtOrBefore(1.0));
}

TEST(TimeshiftStore, TellsKeyPicturesFromOthers) {
  const std::vector<std::uint8_t> idr{0, 0, 0, 1, 0x09, 0xf0, 0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xce, 0, 0, 1, 0x65, 0x88};
  const std::vector<std::uint8_t> other{0, 0, 0, 1, 0x09, 0xf0, 0, 0, 1, 0x41, 0x9a, 0, 0, 1, 0x65};
  EXPECT_TRUE(TimeshiftStore::isKeyUnit(idr.data(), std::int32_t(idr.size())));
  EXPECT_FALSE(TimeshiftStore::isKeyUnit(other.data(), std::int32_t(other.size())));
  EXPECT_FALSE(TimeshiftStore::isKeyUnit(nullptr, 0));
  EXPECT_FALSE(TimeshiftStore::isKeyUnit(idr.data(), 3));
}

TEST(TimeshiftStore, RemovesTheFilesOfViewersThatEndedButNotOfLiveOnes) {
  const fs::path dir = freshFolder("stale");
  fs::create_directories(dir);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const fs::path dead = dir / ("timeshift-" + std::to_string(child) + ".store");
  const fs::path alive = dir / ("timeshift-" + std::to_string(::getppid()) + ".store");
  const fs::path other = dir / "timeshift-notes.txt";
  for (const auto& p : {dead, alive, other}) std::ofstream(p) << "x";
  TimeshiftStore::removeStale(dir.string());
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(alive));
  EXPECT_TRUE(fs::exists(other)) << "not ours";
}
