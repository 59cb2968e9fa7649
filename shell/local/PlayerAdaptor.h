// The local player: movie cache files and web streams in the media control, playlists and resume positions.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "shell/library/MediaInfo.h"
#include "shell/local/BookmarkWriter.h"
#include "shell/local/MediaControl.h"
#include "shell/model/LocalPlayback.h"
#include "shell/session/CTimeout.h"

class PlayerProperties;
class ShellMessages;

class PlayerAdaptor : public QObject, public LocalPlayback {
  Q_OBJECT
 public:
  // Shown while the next playlist entry opens (two blanks after the first full stop).
  static constexpr const char* kLoadingText = "Loading.  Please Wait...";

  explicit PlayerAdaptor(QObject* parent = nullptr);

  // The control it drives, the settings that name the movie cache (both must outlive the adaptor,
  // or be set anew), and the pop-up for the playlist's loading message (may be null).
  void setMediaPlayer(MediaControl* control);
  void setPlayerProp(const PlayerProperties* prop);
  void setMessages(ShellMessages* messages);
  MediaControl* mediaPlayer() const { return control_; }

  void loadContent(const QString& path);
  // pos is the text of a number of seconds; any other text opens the media from its start.
  void loadContentAndResume(const QString& path, const QString& pos);
  // An address the control opens itself, unchanged.
  void loadStreamingContent(const QString& url);
  void unloadContent();
  void stopPlaying();
  void justPause();
  void playPause();
  void setCurrentPlayingItem(const MediaInfo& item);
  // The playlist entry while on a playlist, otherwise the record last set; nothing when neither.
  std::optional<MediaInfo> currentPlayingMedia() const;
  // newval is the text of a number of seconds; any other text changes nothing.
  void gotoPosition(const QString& newval);
  bool isCurrentFileLoaded(const QString& dataPath) const;

  void loadThisPlayList(const QList<MediaInfo>& playlist);
  // item counts from 1; an index outside the playlist plays nothing.
  void playPlayListItem(int item);
  // True when another title of the playlist follows (the next, or the first again on repeat).
  bool nextItemInPlaylist();
  void setPlayListToRepeat(bool val) { repeatPlaylist_ = val; }
  bool isOnPlayList() const { return isOnPlayList_; }
  int playlistIndex() const { return playlistIndex_; }

  // LocalPlayback.
  bool holdsTitle() const override;
  void pauseTitle() override { justPause(); }
  void resumeTitle() override;
  void endTitle() override;

  // The main window calls this when the shell exits, so the playing title keeps its place.
  void saveBookmark();
  // The bookmark kept for the title that plays now; empty for streams, playlists and files outside the cache.
  QString bookmarkedFile() const { return bookmarks_.target(); }
  // The movie cache folder of the settings; empty while none is set.
  QString mediaPath() const;

 signals:
  // A media is about to open (a cached title, a preview, a web stream, a playlist entry): the
  // viewer's programme must end, two soundtracks never play at once.
  void starting();

 private:
  void leavePlaylist();
  void open(const QString& path);

  QPointer<MediaControl> control_;
  const PlayerProperties* prop_ = nullptr;
  ShellMessages* messages_ = nullptr;
  QList<MediaInfo> playlistItems_;
  int playlistIndex_ = 0;
  bool repeatPlaylist_ = false;
  bool isOnPlayList_ = false;
  std::optional<MediaInfo> currentItem_;
  QString resumePosition_;
  // The pause between two playlist entries.
  CTimeout c_delayPlay2_{1};
  BookmarkWriter bookmarks_;
};
