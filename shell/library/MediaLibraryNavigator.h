// The media library's playlist and its keyboard model: two sections (the three buttons and the
// playlist), an index in each, adding, removing, play, repeat and exit. It tells a PlaylistPage what
// to draw and PlaylistActions what to do, so it runs without a browser.
#pragma once

#include <QList>
#include <QString>

#include "shell/library/MediaInfo.h"
#include "shell/library/PlaylistActions.h"
#include "shell/library/PlaylistPage.h"

class MediaLibraryNavigator {
 public:
  enum class Section { Buttons = 0, Playlist = 1 };
  enum class Button { Play = 0, Repeat = 1, Exit = 2 };
  static constexpr int kButtonCount = 3;

  static QString alreadyInPlaylistText() { return QStringLiteral("Media is already in the playlist"); }
  static QString addedSuffix() { return QStringLiteral(" is added to the playlist"); }
  static QString emptyPlaylistText() {
    return QStringLiteral("The playlist is empty. Add a title to it first, then press play.");
  }
  // The repeat button names what pressing it switches to.
  static QString repeatOnText() { return QStringLiteral("ONCE"); }
  static QString repeatOffText() { return QStringLiteral("REPEAT"); }

  MediaLibraryNavigator(PlaylistPage& page, PlaylistActions& actions);

  // A fresh page is showing: puts in every row, the repeat text and the current highlight.
  void pageLoaded();

  // False (with a message) when an entry with the same remoteFileName is already there. Without
  // `announce` nothing is said either way (titles the library finds by itself).
  bool addToPlayList(const MediaInfo& media, bool announce = true);
  // Removes the entry with that remoteFileName wherever the highlight is; false when there is none.
  bool removeTitle(const QString& remoteFileName);

  // Left and right both switch section; nothing happens while the playlist is empty.
  void onControlKeyLeft() { switchSection(); }
  void onControlKeyRight() { switchSection(); }
  void onControlKeyUp() { move(-1); }
  void onControlKeyDown() { move(+1); }
  // The highlighted button acts; in the playlist section nothing happens.
  void onControlClick();
  // Removes the highlighted playlist entry (only in the playlist section).
  void onDelete();
  // Enter on an entry or a click on it: the player starts at that entry.
  void playFromEntry(int index);
  // The pointer rests on a button or an entry: it becomes the current one, so keys go on from there.
  void pointAt(Section section, int index);

  void MLPlayPlayList();
  void MD_playListPaly_Click() { MLPlayPlayList(); }
  void MLRepeat();
  void MLExit();
  // Set the player's repeat without touching the page or the flag.
  void setPlayerRepeatOff();
  void setPlayerRepeatOn();

  Section section() const { return section_; }
  int index() const { return index(section_); }
  int index(Section s) const { return index_[int(s)]; }
  int count(Section s) const { return s == Section::Buttons ? kButtonCount : int(playlist_.size()); }
  bool repeat() const { return repeat_; }
  const QList<MediaInfo>& playlist() const { return playlist_; }

 private:
  void switchSection();
  void move(int delta);
  void drawHighlight();
  void highlightOnly(int button);
  void removeHighlight();
  void play(int from);

  PlaylistPage& page_;
  PlaylistActions& actions_;
  QList<MediaInfo> playlist_;
  Section section_ = Section::Buttons;
  int index_[2] = {0, 0};
  bool repeat_ = false;
};
