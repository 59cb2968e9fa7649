// The mounted volumes of this machine, read with QStorageInfo.
#include "shell/library/SystemVolumeQuery.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>

#include "shell/session/DataPathChange.h"

VolumeInfo SystemVolumeQuery::fromStorage(const QStorageInfo& storage) {
  VolumeInfo v;
  v.valid = storage.isValid() && storage.isReady();
  v.rootPath = storage.rootPath();
  v.name = storage.name().isEmpty() ? QString::fromLocal8Bit(storage.device()) : storage.name();
  v.fileSystemType = QString::fromLatin1(storage.fileSystemType());
  v.readOnly = storage.isReadOnly();
  if (v.valid) {
    v.bytesTotal = storage.bytesTotal();
    // The space this user may fill: blocks kept for the system are of no use to the cache.
    v.bytesFree = storage.bytesAvailable();
  }
  return v;
}

bool SystemVolumeQuery::isCacheCandidate(const VolumeInfo& v) {
  if (!v.valid || v.readOnly || v.bytesTotal <= 0) return false;
  // Kernel and memory file systems that are mounted everywhere but never hold user files.
  static const QStringList kSystemTypes = {
      "proc",  "sysfs",   "devtmpfs", "devpts",  "cgroup", "cgroup2", "securityfs", "pstore",   "bpf",
      "tracefs", "debugfs", "mqueue", "hugetlbfs", "configfs", "fusectl", "autofs", "efivarfs", "binfmt_misc",
      "squashfs", "nsfs", "ramfs", "rpc_pipefs"};
  if (kSystemTypes.contains(v.fileSystemType)) return false;
  // The system's own folders; removable drives mounted below /run/media are the subscriber's.
  for (const char* prefix : {"/proc", "/sys", "/dev", "/boot", "/snap"})
    if (v.rootPath == QLatin1String(prefix) || v.rootPath.startsWith(QLatin1String(prefix) + u'/')) return false;
  if (v.rootPath.startsWith(QLatin1String("/run")) && !v.rootPath.startsWith(QLatin1String("/run/media/")))
    return false;
  return true;
}

QList<VolumeInfo> SystemVolumeQuery::volumes() const {
  QList<VolumeInfo> list;
  for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
    const VolumeInfo v = fromStorage(s);
    if (!isCacheCandidate(v)) continue;
    if (std::any_of(list.cbegin(), list.cend(), [&](const VolumeInfo& o) { return o.rootPath == v.rootPath; }))
      continue;
    list.append(v);
  }
  std::sort(list.begin(), list.end(), [](const VolumeInfo& a, const VolumeInfo& b) { return a.rootPath < b.rootPath; });
  return list;
}

VolumeInfo SystemVolumeQuery::volumeAt(const QString& path) const {
  return fromStorage(QStorageInfo(volumeRootOf(path)));
}
