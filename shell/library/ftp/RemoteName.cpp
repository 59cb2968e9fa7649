// Checks a title's file name from the guide page before it becomes a local path or an FTP argument.
#include "shell/library/ftp/RemoteName.h"

#include "shell/library/MediaInfo.h"

namespace RemoteName {

Problem check(const QString& name) {
  if (name.isEmpty()) return Problem::Empty;
  for (const QChar c : name) {
    // DEL and the C1 range are as good as CR LF at confusing a line-based peer.
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0)) return Problem::ControlCharacter;
    if (c == u'/' || c == u'\\') return Problem::PathSeparator;
  }
  if (name.contains(QLatin1String(".."))) return Problem::ParentReference;
  return Problem::None;
}

Problem check(const MediaInfo& media) {
  if (const Problem p = check(media.remoteFileName); p != Problem::None) return p;
  // An empty extension is allowed (a file without one); whatever it holds is checked with the name.
  return check(media.videoFileName());
}

}  // namespace RemoteName
