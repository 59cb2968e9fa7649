// Where the shell's files live: its own folder for a portable install, else the user's XDG folders.
#pragma once

#include <QString>

namespace ShellPaths {

// The folder that holds fileName ("zelto.ini", "cookie.Coo"), ending in "/": the executable's folder
// when the file is there and the folder can be written (portable install, build tree, tests),
// otherwise $XDG_CONFIG_HOME/zelto/.
QString shellFolderFor(const QString& fileName);
inline QString shellFile(const QString& fileName) { return shellFolderFor(fileName) + fileName; }

// The choice above for given folders. The config folder is created, so the file can be written
// there; a file found only in a program folder that cannot be written is copied into it first
// (settings an administrator put beside the programs become the user's own starting point).
QString shellFolderFor(const QString& fileName, const QString& programDir, bool programDirWritable,
                       const QString& configDir);

// A file the shell reads at run time (the library page): beside the executable in the build tree,
// in ../share/kelvo/ beside the bin folder when installed. When neither holds it, the path beside the
// executable, so a message can name where the file was looked for.
QString dataFile(const QString& fileName);
QString dataFile(const QString& fileName, const QString& programDir);

// Default movie cache folder: $XDG_DATA_HOME/zelto/ (with its trailing separator).
QString defaultMediaPath();

}  // namespace ShellPaths
