// The viewer's [Playback] settings and its timeshift store in folders of the test's own, found
// through the XDG folders for as long as the object lives.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <string>

#include "winmsg/ViewerContract.h"

namespace kelvotest {

// The viewer reads its [Playback] settings and keeps its store where the XDG folders say; the test
// points both at folders of its own for as long as it runs.
class ViewerFolders {
 public:
  explicit ViewerFolders(const QByteArray& playbackLines) {
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    oldCache_ = qgetenv("XDG_CACHE_HOME");
    const QString iniPath = dir_.filePath(QStringLiteral("config/") + QLatin1String(winmsg::kPlayerSettingsFile));
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    QFile ini(iniPath);
    if (ini.open(QIODevice::WriteOnly)) ini.write(QByteArray("[") + winmsg::kPlaybackSection + "]\n" + playbackLines);
    qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
    qputenv("XDG_CACHE_HOME", dir_.filePath("cache").toUtf8());
  }
  ~ViewerFolders() {
    restore("XDG_CONFIG_HOME", oldConfig_);
    restore("XDG_CACHE_HOME", oldCache_);
  }
  // The store files that viewers hold open in the cache folder now, as "<process>:<file>". A store
  // file has no name in the folder (a killed viewer leaves nothing behind), so they are found
  // among the processes' open files.
  QStringList openStoreFiles() const {
    const std::string folder = QDir(dir_.filePath("cache/kelvo")).canonicalPath().toStdString() + "/";
    QStringList found;
    std::error_code e;
    for (const auto& process : std::filesystem::directory_iterator("/proc", e)) {
      const std::string pid = process.path().filename().string();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", e)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), e).string();
        if (target.starts_with(folder)) found << QString::fromStdString(pid + ":" + target);
      }
    }
    return found;
  }
  // The files with a name in the cache folder: none, whatever the viewers do.
  QStringList namedFiles() const {
    return QDir(dir_.filePath("cache/kelvo")).entryList(QDir::Files | QDir::Hidden | QDir::System);
  }

 private:
  static void restore(const char* name, const QByteArray& value) {
    if (value.isEmpty()) qunsetenv(name);
    else qputenv(name, value);
  }
  QTemporaryDir dir_;
  QByteArray oldConfig_, oldCache_;
};

}  // namespace kelvotest
