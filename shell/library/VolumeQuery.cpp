// The mounted volumes that can hold the movie cache and their space.
#include "shell/library/VolumeQuery.h"

QString VolumeInfo::displayText() const {
  return name.isEmpty() || name == rootPath ? rootPath : rootPath + QStringLiteral("  (") + name + u')';
}
