// Moves the movie cache folder to another mounted volume and records it in "zelto.ini".
#pragma once

#include <QString>

class PlayerProperties;

struct DataPathChangeResult {
  bool ok = false;
  QString message;  // the pop-up text to show
};

// newVolumeRoot is the mount point picked by the user; the cache keeps its place below the volume root.
// Refused while a title downloads or a channel is being recorded into the cache.
DataPathChangeResult changeDataPath(PlayerProperties& props, const QString& newVolumeRoot, bool downloading,
                                    const QString& settingsPath, bool recording = false);

// The refusal while a channel is being recorded.
QString movingWhileRecordingText();

// The mount point that holds path (its nearest existing parent when path does not exist yet).
QString volumeRootOf(const QString& path);
