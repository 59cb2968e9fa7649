// The volumes offered for the movie cache: which mounts qualify, and the volume of a path that does
// not exist yet.
#include "shell/library/SystemVolumeQuery.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "tests/shell/session/QtTestSupport.h"

// A volume is offered only when it is valid, writable and has a nonzero size, and its mount is not
// one of the excluded system places. The type alone does not decide: tmpfs under /mnt is offered,
// while tmpfs at /dev/shm or under /run/user is not.
TEST(SystemVolumeQueryTest, OnlyWritableUserVolumesQualify) {
  // Each test volume defaults to 1 GiB in total with half of it free and is writable.
  const auto volume = [](const char* root, const char* type, qint64 total = 1 << 30, bool readOnly = false) {
    VolumeInfo v;
    v.valid = true;
    v.rootPath = root;
    v.fileSystemType = type;
    v.bytesTotal = total;
    v.bytesFree = total / 2;
    v.readOnly = readOnly;
    return v;
  };
  const struct {
    VolumeInfo v;
    bool offered;
  } cases[] = {
      {volume("/", "ext4"), true},
      {volume("/", "overlay"), true},
      {volume("/home", "btrfs"), true},
      {volume("/media/usb", "vfat"), true},
      {volume("/run/media/ann/STICK", "exfat"), true},
      {volume("/mnt/films", "tmpfs"), true},
      {volume("/run/user/1000", "tmpfs"), false},
      {volume("/dev/shm", "tmpfs"), false},
      {volume("/proc", "proc"), false},
      {volume("/sys/fs/cgroup", "cgroup2"), false},
      {volume("/boot/efi", "vfat"), false},
      {volume("/snap/core/1", "squashfs", 1 << 30, true), false},
      {volume("/media/cdrom", "iso9660", 1 << 30, true), false},
      {volume("/media/empty", "ext4", 0), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SystemVolumeQuery::isCacheCandidate(c.v), c.offered) << c.v.rootPath.toStdString();
  // A volume that is otherwise acceptable is refused once it is marked invalid.
  VolumeInfo invalid = volume("/media/gone", "ext4");
  invalid.valid = false;
  EXPECT_FALSE(SystemVolumeQuery::isCacheCandidate(invalid));
}

// volumeAt on a folder that does not exist yet reports the volume of the existing folder above it,
// so a new cache folder can be judged before it is made.
TEST(SystemVolumeQueryTest, ACacheFolderNotYetMadeBelongsToItsParentsVolume) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const SystemVolumeQuery q;
  const VolumeInfo parent = q.volumeAt(dir.path());
  const VolumeInfo missing = q.volumeAt(dir.path() + "/zelto/not/made/yet/");
  ASSERT_TRUE(parent.valid);
  EXPECT_EQ(missing.rootPath, parent.rootPath);
  EXPECT_GT(parent.bytesTotal, 0);
  EXPECT_GE(parent.bytesFree, 0);
  EXPECT_LE(parent.bytesFree, parent.bytesTotal);
  const QList<VolumeInfo> all = q.volumes();
  // volumes() must be sorted strictly by root path, which also rules out listing the same root
  // twice.
  for (qsizetype i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].rootPath, all[i].rootPath);
}
