// The mounted volumes of this machine, read with QStorageInfo.
#pragma once

#include "shell/library/VolumeQuery.h"

class QStorageInfo;

class SystemVolumeQuery : public VolumeQuery {
 public:
  QList<VolumeInfo> volumes() const override;
  VolumeInfo volumeAt(const QString& path) const override;

  static VolumeInfo fromStorage(const QStorageInfo& storage);
  // Whether a mounted volume is a place for downloads: writable, with a size, and not one of the
  // system's own in-memory or kernel file systems.
  static bool isCacheCandidate(const VolumeInfo& volume);
};
