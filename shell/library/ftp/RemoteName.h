// Checks a title's file name from the guide page before it becomes a local path or an FTP argument.
#pragma once

#include <QString>

class MediaInfo;

namespace RemoteName {

enum class Problem {
  None,
  Empty,             // no name at all
  PathSeparator,     // "/" or "\": would leave the movie cache folder
  ParentReference,   // "..": would climb out of the movie cache folder
  ControlCharacter,  // CR, LF, NUL or another control character: would end the FTP command early
};

// The first problem of one name (a file name with or without its extension).
Problem check(const QString& name);

// The title's names as the download engine and the queue use them: remoteFileName must be a
// non-empty file name and fileExtension a plain extension, together one file of the movie cache.
Problem check(const MediaInfo& media);

}  // namespace RemoteName
