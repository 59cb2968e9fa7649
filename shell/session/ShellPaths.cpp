// Where the shell's files live: its own folder for a portable install, else the user's XDG folders.
#include "shell/session/ShellPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ShellPaths {

namespace {

// The installed layout: programs in <prefix>/bin, their data in <prefix>/share/kelvo.
constexpr const char* kInstalledDataDir = "../share/kelvo";

QString withSlash(const QString& dir) { return dir.endsWith(u'/') ? dir : dir + u'/'; }

QString programDir() { return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(); }

QString configDir() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/zelto/");
}

}  // namespace

QString shellFolderFor(const QString& fileName, const QString& programDir, bool programDirWritable,
                       const QString& configDir) {
  const QString config = withSlash(configDir);
  if (!programDir.isEmpty()) {
    const QString program = withSlash(programDir);
    const bool there = QFileInfo::exists(program + fileName);
    if (there && programDirWritable) return program;
    QDir().mkpath(config);
    // The copy is the user's own: writable, and private (the settings may hold the download password).
    if (there && !QFileInfo::exists(config + fileName) && QFile::copy(program + fileName, config + fileName))
      QFile::setPermissions(config + fileName, QFile::ReadOwner | QFile::WriteOwner);
    return config;
  }
  QDir().mkpath(config);
  return config;
}

QString shellFolderFor(const QString& fileName) {
  const QString dir = programDir();
  return shellFolderFor(fileName, dir, !dir.isEmpty() && QFileInfo(dir).isWritable(), configDir());
}

QString dataFile(const QString& fileName, const QString& programDir) {
  const QString beside = withSlash(programDir) + fileName;
  if (QFileInfo::exists(beside)) return beside;
  const QString installed = QDir::cleanPath(withSlash(programDir) + QLatin1String(kInstalledDataDir) + u'/' + fileName);
  return QFileInfo::exists(installed) ? installed : beside;
}

QString dataFile(const QString& fileName) { return dataFile(fileName, programDir()); }

QString defaultMediaPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/zelto/");
}

}  // namespace ShellPaths
