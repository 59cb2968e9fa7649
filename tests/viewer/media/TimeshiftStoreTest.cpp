// Timeshift store: spill to one file without a name, bounds by length and size, damaged units, a
// file that cannot be written, a disk that fills up (on a small tmpfs), key pictures, and the files
// of viewers that were killed.
#include "viewer/media/TimeshiftStore.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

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

TimeshiftStore::Limits limits(double seconds, std::int64_t bytes, std::int64_t memory, std::int64_t lowSpace = 0) {
  TimeshiftStore::Limits l;
  l.seconds = seconds;
  l.bytes = bytes;
  l.memoryBytes = memory;
  l.lowSpaceBytes = lowSpace;
  return l;
}

std::int64_t fileSize(const TimeshiftStore& store) {
  struct stat st {};
  if (::fstat(store.fileDescriptor(), &st) != 0) return -1;
  return st.st_size;
}

std::int64_t freeBytes(const fs::path& dir) {
  struct statvfs s {};
  if (::statvfs(dir.c_str(), &s) != 0) return -1;
  return std::int64_t(s.f_bavail) * std::int64_t(s.f_frsize);
}

// A disk of 4 MiB of its own (tmpfs), mounted for the test: needs root, else the test is skipped.
class SmallDisk : public testing::Test {
 protected:
  static constexpr std::int64_t kSize = 4LL * 1024 * 1024;
  void SetUp() override {
    const std::string name = std::string("disk-") + testing::UnitTest::GetInstance()->current_test_info()->name();
    ::umount2((kOut / name).c_str(), MNT_DETACH);  // left mounted by a run that was killed
    dir = freshFolder(name);
    fs::create_directories(dir);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0700") != 0)
      GTEST_SKIP() << "a small disk of its own needs mounting a tmpfs (as root): " << std::strerror(errno);
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(dir.c_str(), MNT_DETACH);
  }
  // Units of 16 KiB, a tenth of a second apart, every tenth a key picture.
  static void fillBig(TimeshiftStore& store, int from, int to) {
    for (int n = from; n < to; ++n) {
      const auto b = bytesOf(n, 16 * 1024);
      store.append(TimeshiftStore::Kind::Video, n % 10 == 0, n, n * 0.1, b.data(), std::int32_t(b.size()));
    }
  }
  fs::path dir;
  bool mounted = false;
};

}  // namespace

TEST(TimeshiftStore, SpillsOlderUnitsToOneFileAndReadsEverythingBack) {
  const fs::path dir = freshFolder("spill");
  {
    TimeshiftStore store(limits(100, 100000, 1000), dir.string());
    fill(store, 0, 50);
    EXPECT_LE(store.memoryBytes(), 1000);
    EXPECT_EQ(store.bytes(), 5000);
    EXPECT_GE(fileSize(store), 4000) << "one file holds what went out of memory";
    EXPECT_TRUE(fs::is_empty(dir)) << "the file has no name from its start: a viewer killed leaves nothing";
    TimeshiftStore::Unit u;
    for (int n = 0; n < 50; ++n) {
      ASSERT_TRUE(store.read(std::uint64_t(n), u)) << n;
      EXPECT_EQ(u.data, bytesOf(n, 100)) << n;
      EXPECT_EQ(u.stamp, n);
    }
    EXPECT_FALSE(store.memoryOnly());
  }
  EXPECT_TRUE(fs::is_empty(dir));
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
  EXPECT_LE(fileSize(store), c.bytes);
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
  const std::uint8_t spoilt[2] = {0x5a, 0x5b};
  ASSERT_EQ(::pwrite(store.fileDescriptor(), spoilt, 2, 150), 2);  // inside the second unit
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

// The disk nearly full: the file stops growing before the free space comes down to the low-space
// mark, keeps what it has and makes room for the newest by dropping the oldest; it stays the
// store's file (nothing to tell the subscriber).
TEST_F(SmallDisk, TheFileStopsGrowingAtTheLowSpaceMarkAndDropsItsOldestPart) {
  constexpr std::int64_t kMark = 1024 * 1024;
  TimeshiftStore store(limits(1e6, 64LL << 20, 64 * 1024, kMark), dir.string());
  std::int64_t leastFree = kSize;
  for (int n = 0; n < 600; ++n) {  // 9.4 MiB, more than the disk holds
    fillBig(store, n, n + 1);
    leastFree = std::min(leastFree, freeBytes(dir));
  }
  EXPECT_GT(leastFree, kMark) << "the store took the disk down to the low-space mark";
  EXPECT_FALSE(store.memoryOnly());
  EXPECT_FALSE(store.takeFallbackNotice());
  EXPECT_GT(store.first(), 0u) << "the oldest part went";
  EXPECT_EQ(store.end(), 600u);
  EXPECT_GT(store.bytes(), 2LL << 20) << "what the disk could hold is kept";
  EXPECT_LE(fileSize(store), kSize - kMark);
  TimeshiftStore::Unit u;
  for (std::uint64_t n = store.first(); n < store.end(); ++n) {
    ASSERT_TRUE(store.read(n, u)) << n;
    ASSERT_EQ(u.data, bytesOf(int(n), 16 * 1024)) << n;
  }
}

// The disk already at the low-space mark when the channel is paused: the file cannot take even the
// first part, so the store is kept in memory as for a folder that cannot be written, and the
// subscriber is told once (keeping only the memory part would lose the pause without a word).
TEST_F(SmallDisk, ADiskAlreadyAtTheMarkKeepsTheStoreInMemoryWithOneNotice) {
  TimeshiftStore store(limits(1e6, 64LL << 20, 64 * 1024, 2 * kSize), dir.string());
  fillBig(store, 0, 200);  // 3.1 MiB, far more than the memory part
  EXPECT_TRUE(store.memoryOnly());
  EXPECT_TRUE(store.takeFallbackNotice());
  EXPECT_FALSE(store.takeFallbackNotice()) << "said once";
  EXPECT_EQ(store.first(), 0u) << "nothing dropped below the memory-only bound";
  EXPECT_EQ(freeBytes(dir), kSize) << "the disk was not touched";
  EXPECT_TRUE(fs::is_empty(dir));
}

// A write that fails (here past a file size limit of 2 MiB, where the free space gave no warning):
// the file's space is given back at once, the store goes on in memory with what it held there,
// says so once, and the channel plays on. Run in a child process, whose limit it is.
TEST_F(SmallDisk, AWriteThatFailsGivesTheFilesSpaceBackAtOnceAndTheChannelPlaysOn) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
    const rlimit limit{2 << 20, 2 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    TimeshiftStore store(limits(1e6, 64LL << 20, 64 * 1024, 0), dir.string());
    int n = 0;
    for (; !store.memoryOnly() && n < 600; ++n) fillBig(store, n, n + 1);
    if (!store.memoryOnly() || n < 100) ::_exit(10);
    if (freeBytes(dir) < kSize - 256 * 1024) ::_exit(11);
    if (!store.takeFallbackNotice() || store.takeFallbackNotice()) ::_exit(12);
    fillBig(store, n, n + 100);  // the channel plays on
    if (store.end() != std::uint64_t(n + 100) || freeBytes(dir) < kSize - 256 * 1024) ::_exit(13);
    TimeshiftStore::Unit u;
    for (std::uint64_t k = store.first(); k < store.end(); ++k)
      if (!store.read(k, u) || u.data != bytesOf(int(k), 16 * 1024)) ::_exit(14);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no failed write, 11 the file still holds the disk, 12 not said once, "
                                       "13 the channel did not play on, 14 a unit lost or damaged";
  EXPECT_TRUE(fs::is_empty(dir));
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
