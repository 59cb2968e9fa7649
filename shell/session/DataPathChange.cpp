// Moves the movie cache folder to another mounted volume and records it in "zelto.ini".
#include "shell/session/DataPathChange.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include "shell/session/General.h"
#include "shell/session/PlayerProperties.h"

QString volumeRootOf(const QString& path) {
  QString probe = QDir::cleanPath(path);
  while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
    const QString parent = QFileInfo(probe).path();
    if (parent == probe) break;
    probe = parent;
  }
  const QStorageInfo info(probe.isEmpty() ? QStringLiteral("/") : probe);
  return info.isValid() ? info.rootPath() : QStringLiteral("/");
}

QString movingWhileRecordingText() {
  return QStringLiteral("The movie cache cannot move while a channel is being recorded. Stop the recording (Ctrl+R), "
                        "then move the movie cache.");
}

DataPathChangeResult changeDataPath(PlayerProperties& props, const QString& newVolumeRoot, bool downloading,
                                    const QString& settingsPath, bool recording) {
  if (downloading)
    return {false, QStringLiteral("Can't perform this function, please wait for the current download to complete.")};
  // The viewer writes the recording into the folder it was given: the library would lose sight of it.
  if (recording) return {false, movingWhileRecordingText()};

  const QString current = QDir::cleanPath(props.mediaPath());
  const QString oldRoot = QDir::cleanPath(volumeRootOf(current));
  QString below = current.startsWith(oldRoot) ? current.mid(oldRoot.size()) : current;
  if (!below.startsWith(u'/')) below.prepend(u'/');
  const QString root = QDir::cleanPath(newVolumeRoot);
  // The cache moves only to a folder it can use: every cached title and download reads the path.
  QString folder = QDir::cleanPath(root + below);
  if (!General::CreatePath(folder) || !General::folderExists(folder) || !QFileInfo(folder).isWritable())
    return {false, QStringLiteral("Can not create path")};
  props.setMediaPath(folder);

  // The settings file has no handling of its own for a failed write; the move itself stands.
  props.Save(settingsPath);
  return {true, QStringLiteral("The Movies will now be stored in ") + root};
}
