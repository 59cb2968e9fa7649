// The desktop's names for what plays.
#include "shell/app/NowPlaying.h"

#include <QFileInfo>
#include <QUrl>

namespace NowPlaying {

namespace {

// The provider's own key of an item, where it gave one, so that two items of one name stay apart.
QString keyOf(const MediaInfo& item) {
  for (const QString& key : {item.iptvID, item.mediaID, item.remoteFileName})
    if (!key.isEmpty()) return key;
  return {};
}

}  // namespace

DesktopPlayback::Item ofStream(const PlaybackSnapshot& stream) {
  if (!stream.holdsProgramme) return {};
  const QString name = stream.title.isEmpty() ? stream.programme.mediaTitle : stream.title;
  DesktopPlayback::Item item;
  item.title = name;
  if (stream.programme.isLiveChannel()) {
    item.channel = name;
    item.identity = QStringLiteral("channel\n%1\n%2").arg(keyOf(stream.programme), name);
  } else {
    item.identity = QStringLiteral("title\n%1\n%2").arg(keyOf(stream.programme), name);
  }
  return item;
}

DesktopPlayback::Item ofLocalTitle(const std::optional<MediaInfo>& record, const QString& url) {
  if (url.isEmpty()) return {};
  DesktopPlayback::Item item;
  item.title = record && !record->mediaTitle.isEmpty() ? record->mediaTitle
                                                       : QFileInfo(QUrl::fromUserInput(url).path()).completeBaseName();
  // The file is what plays: the same title from a playlist or from the library is the same track.
  item.identity = QStringLiteral("file\n") + url;
  return item;
}

}  // namespace NowPlaying
