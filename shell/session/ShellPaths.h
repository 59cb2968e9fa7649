// Where the shell's files live: beside the executable when present there, else the user's config folder.
#pragma once

#include <QString>

namespace ShellPaths {

// The folder that holds fileName ("zelto.ini", "cookie.Coo"), ending in "/": the executable's folder
// when the file is there (portable install), otherwise $XDG_CONFIG_HOME/zelto/.
QString shellFolderFor(const QString& fileName);
inline QString shellFile(const QString& fileName) { return shellFolderFor(fileName) + fileName; }

// Default movie cache folder: $XDG_DATA_HOME/zelto/ (with its trailing separator).
QString defaultMediaPath();

}  // namespace ShellPaths
