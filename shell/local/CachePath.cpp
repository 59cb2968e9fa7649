// Where a media named by local playback lies: names without a folder belong to the movie cache.
#include "shell/local/CachePath.h"

#include <QDir>
#include <QFileInfo>

namespace CachePath {

QString complete(const QString& path, const QString& mediaPath) {
  if (path.isEmpty() || path.contains(QLatin1Char('/'))) return path;
  return mediaPath + path;
}

bool isInCache(const QString& file, const QString& mediaPath) {
  if (file.isEmpty() || mediaPath.isEmpty() || file.contains(QLatin1String("://"))) return false;
  const QString folder = QDir::cleanPath(QDir(mediaPath).absolutePath());
  const QString cleaned = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
  const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  return cleaned.startsWith(prefix) && cleaned.size() > prefix.size();
}

}  // namespace CachePath
