// The local player: movie cache files and web streams in the media control, playlists and resume positions.
#include "shell/local/PlayerAdaptor.h"

#include <cmath>

#include "shell/local/CachePath.h"
#include "shell/model/ShellMessages.h"
#include "shell/session/PlayerProperties.h"

PlayerAdaptor::PlayerAdaptor(QObject* parent) : QObject(parent) {
  // Stopping first makes the pause fire once; it then plays playlistIndex_, which
  // nextItemInPlaylist already advanced, or reset to 1 on repeat.
  connect(&c_delayPlay2_, &CTimeout::TimeOut, this, [this] {
    c_delayPlay2_.StopTimer();
    playPlayListItem(playlistIndex_);
  });
}

void PlayerAdaptor::setMediaPlayer(MediaControl* control) {
  control_ = control;
  bookmarks_.setControl(control);
}

void PlayerAdaptor::setPlayerProp(const PlayerProperties* prop) { prop_ = prop; }

void PlayerAdaptor::setMessages(ShellMessages* messages) { messages_ = messages; }

QString PlayerAdaptor::mediaPath() const { return prop_ ? prop_->mediaPath() : QString(); }

void PlayerAdaptor::leavePlaylist() {
  isOnPlayList_ = false;
  // An entry still waiting for its turn would replace what is loaded now.
  c_delayPlay2_.StopTimer();
}

void PlayerAdaptor::loadContent(const QString& path) {
  leavePlaylist();
  // Cleared so a resume position left by an earlier call is never applied to this title.
  resumePosition_.clear();
  open(path);
}

void PlayerAdaptor::loadContentAndResume(const QString& path, const QString& pos) {
  leavePlaylist();
  resumePosition_ = pos;
  open(path);
}

void PlayerAdaptor::loadStreamingContent(const QString& url) {
  leavePlaylist();
  if (!control_) return;
  emit starting();
  // The previous title's bookmark is saved, and an empty target keeps a stream from ever being
  // bookmarked.
  bookmarks_.save();
  bookmarks_.setTarget({});
  control_->setURL(url);
}

void PlayerAdaptor::open(const QString& path) {
  if (!control_) return;
  emit starting();
  const QString full = CachePath::complete(path, mediaPath());
  // Only a single title of the cache keeps a bookmark: playlist entries always start from the
  // beginning, and a playlist's end leaves bookmarks alone.
  const bool keepsBookmark = !isOnPlayList_ && CachePath::isInCache(full, mediaPath());
  // With the same media already in the control, setURL would reopen it; play() goes on with it and
  // no bookmark is saved. Example: path "a.mp4" and media path "/cache/" give "/cache/a.mp4"; if
  // the control holds that, only play() runs.
  if (control_->URL() != full) {
    bookmarks_.save();
    bookmarks_.setTarget(keepsBookmark ? full : QString());
    control_->setURL(full);
  } else {
    bookmarks_.setTarget(keepsBookmark ? full : QString());
    control_->play();
  }
  // Copied and cleared before the jump so each resume position is used once.
  if (!resumePosition_.isEmpty()) {
    const QString pos = resumePosition_;
    resumePosition_.clear();
    gotoPosition(pos);
  }
}

void PlayerAdaptor::unloadContent() {
  // A playlist entry due in a moment would reopen what was just closed.
  c_delayPlay2_.StopTimer();
  // Without the record, currentPlayingMedia gives nothing unless a playlist is active.
  currentItem_.reset();
  if (!control_) return;
  bookmarks_.save();
  bookmarks_.setTarget({});
  control_->setURL(QString());
}

void PlayerAdaptor::stopPlaying() {
  c_delayPlay2_.StopTimer();
  if (!control_) return;
  bookmarks_.save();
  control_->stop();
}

void PlayerAdaptor::justPause() {
  if (control_) control_->pause();
}

void PlayerAdaptor::playPause() {
  if (!control_) return;
  if (control_->playState() == MediaControl::PlayState::Playing) {
    control_->pause();
  } else {
    control_->play();
    // Every resume also ends muting.
    control_->setMute(false);
  }
}

void PlayerAdaptor::setCurrentPlayingItem(const MediaInfo& item) { currentItem_ = item; }

bool PlayerAdaptor::holdsTitle() const { return control_ && !control_->URL().isEmpty(); }

void PlayerAdaptor::resumeTitle() {
  if (control_ && control_->playState() != MediaControl::PlayState::Playing) playPause();
}

void PlayerAdaptor::endTitle() {
  leavePlaylist();  // a playlist ended by hand does not go on with its next entry
  stopPlaying();
  unloadContent();
}

std::optional<MediaInfo> PlayerAdaptor::currentPlayingMedia() const {
  if (isOnPlayList_) {
    // The index counts from 1: index 2 of three entries gives at(1); 0, as after an empty
    // playlist, gives nothing.
    if (playlistIndex_ >= 1 && playlistIndex_ <= playlistItems_.size()) return playlistItems_.at(playlistIndex_ - 1);
    return std::nullopt;
  }
  return currentItem_;
}

void PlayerAdaptor::gotoPosition(const QString& newval) {
  if (!control_) return;
  bool ok = false;
  // " 90.5 " gives 90.5; "abc", "inf" or "nan" change nothing; "-5" becomes 0.
  const double seconds = newval.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(seconds)) return;
  control_->setCurrentPosition(seconds < 0 ? 0 : seconds);
}

bool PlayerAdaptor::isCurrentFileLoaded(const QString& dataPath) const {
  if (!control_) return false;
  const QString full = CachePath::complete(dataPath, mediaPath());
  // The empty check keeps an empty name from matching a control that has nothing open, whose URL
  // is empty too.
  return !full.isEmpty() && full == control_->URL();
}

void PlayerAdaptor::loadThisPlayList(const QList<MediaInfo>& playlist) {
  // A pending entry of the previous playlist would otherwise play an index of this one.
  c_delayPlay2_.StopTimer();
  playlistItems_ = playlist;
  currentItem_.reset();
  isOnPlayList_ = true;
  if (playlistItems_.isEmpty()) {
    playlistIndex_ = 0;
    return;
  }
  playPlayListItem(1);
}

void PlayerAdaptor::playPlayListItem(int item) {
  if (item < 1 || item > playlistItems_.size()) return;
  playlistIndex_ = item;
  if (messages_) messages_->showLockedMessage(QString::fromLatin1(kLoadingText));
  open(playlistItems_.at(item - 1).videoFileName());
}

bool PlayerAdaptor::nextItemInPlaylist() {
  // With three entries, index 2 becomes 3, the pause starts and the answer is true.
  if (playlistIndex_ < playlistItems_.size()) {
    ++playlistIndex_;
    c_delayPlay2_.StartTimer();
    return true;
  }
  // At the last entry the index goes back to 1 (0 when empty) before the decision, so on repeat
  // the pause replays the first entry; without repeat the answer is false.
  playlistIndex_ = playlistItems_.isEmpty() ? 0 : 1;
  if (!repeatPlaylist_ || playlistItems_.isEmpty()) return false;
  c_delayPlay2_.StartTimer();
  return true;
}

void PlayerAdaptor::saveBookmark() { bookmarks_.save(); }
