// The sound level and mute of the shell, kept between runs in the user's config folder.
#include "shell/guide/VolumeSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

#include "winmsg/ViewerContract.h"

namespace {
const QString kLevelKey = QStringLiteral("sound/volume");
const QString kMutedKey = QStringLiteral("sound/muted");
}  // namespace

// The file name comes from the viewer contract's constant, under the generic config location.
QString VolumeSettings::defaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
         QLatin1String(winmsg::kPlayerSettingsFile);
}

// Out-of-range levels are clamped: 105 becomes 100, -5 becomes 0.
void VolumeSettings::setLevel(int level) { level_ = std::clamp(level, 0, kMaxLevel); }

void VolumeSettings::load() {
  if (!QFileInfo::exists(path_)) return;
  QSettings file(path_, QSettings::IniFormat);
  bool ok = false;
  // The value is read as trimmed text, so " 40 " gives 40; a non-number keeps the current level.
  const int level = file.value(kLevelKey).toString().trimmed().toInt(&ok);
  if (ok) setLevel(level);
  const QString muted = file.value(kMutedKey).toString().trimmed().toLower();
  // Muted accepts "true", "1", "false" and "0" in any case; any other value keeps the current
  // setting.
  if (muted == QLatin1String("true") || muted == QLatin1String("1")) muted_ = true;
  else if (muted == QLatin1String("false") || muted == QLatin1String("0")) muted_ = false;
}

bool VolumeSettings::save() const {
  // The folder is created first; if that fails, nothing is written.
  if (!QDir().mkpath(QFileInfo(path_).absolutePath())) return false;
  QSettings file(path_, QSettings::IniFormat);
  file.setValue(kLevelKey, level_);
  file.setValue(kMutedKey, muted_);
  // The sync writes the file now, so the status reports this write.
  file.sync();
  return file.status() == QSettings::NoError;
}
