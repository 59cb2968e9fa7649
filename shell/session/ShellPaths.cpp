// Where the shell's files live: beside the executable when present there, else the user's config folder.
#include "shell/session/ShellPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace ShellPaths {

QString shellFolderFor(const QString& fileName) {
  if (QCoreApplication::instance()) {
    const QString exeDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    if (QFileInfo::exists(exeDir + fileName)) return exeDir;
  }
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/zelto/");
}

QString defaultMediaPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/zelto/");
}

}  // namespace ShellPaths
