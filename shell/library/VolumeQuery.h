// The mounted volumes that can hold the movie cache and their space; the system's answer or a test's.
#pragma once

#include <QList>
#include <QString>

struct VolumeInfo {
  QString rootPath;        // mount point, e.g. "/" or "/media/usb"
  QString name;            // label, or the device when the volume has none
  QString fileSystemType;
  qint64 bytesTotal = -1;  // -1: unknown
  qint64 bytesFree = -1;   // what the subscriber can still write
  bool readOnly = false;
  bool valid = false;

  // "root  (name)", for the drive list.
  QString displayText() const;
};

class VolumeQuery {
 public:
  virtual ~VolumeQuery() = default;
  // Volumes the cache may move to, in a stable order. Called off the UI thread: it may wait on a
  // slow mount.
  virtual QList<VolumeInfo> volumes() const = 0;
  // The volume that holds path (its nearest existing parent when path does not exist yet).
  virtual VolumeInfo volumeAt(const QString& path) const = 0;
};
