// The media library's playlist and its keyboard model.
#include "shell/library/MediaLibraryNavigator.h"

#include "shell/library/PlaylistEntryHtml.h"

MediaLibraryNavigator::MediaLibraryNavigator(PlaylistPage& page, PlaylistActions& actions)
    : page_(page), actions_(actions) {}

void MediaLibraryNavigator::pageLoaded() {
  // Titles added before the page was ready were never drawn; a fresh page starts empty.
  for (const MediaInfo& m : playlist_) page_.insertRow(PlaylistEntryHtml::cell(m.mediaTitle));
  page_.setRepeatText(repeat_ ? repeatOnText() : repeatOffText());
  drawHighlight();
}

bool MediaLibraryNavigator::addToPlayList(const MediaInfo& media, bool announce) {
  for (const MediaInfo& m : playlist_) {
    if (m.remoteFileName == media.remoteFileName) {
      if (announce) actions_.showMessage(alreadyInPlaylistText());
      return false;
    }
  }
  if (announce) actions_.showMessage(media.mediaTitle + addedSuffix());
  playlist_.append(media);
  page_.insertRow(PlaylistEntryHtml::cell(media.mediaTitle));
  return true;
}

void MediaLibraryNavigator::switchSection() {
  if (playlist_.isEmpty()) return;
  if (section_ == Section::Buttons) {
    section_ = Section::Playlist;
    index_[int(section_)] = 0;
    for (int b = 0; b < kButtonCount; ++b) page_.highlightButton(b, false);
    page_.highlightEntry(0, true);
  } else {
    section_ = Section::Buttons;
    index_[int(section_)] = 0;
    page_.highlightButton(int(Button::Play), true);
    page_.highlightEntry(index_[int(Section::Playlist)], false);
  }
}

void MediaLibraryNavigator::move(int delta) {
  const int n = count(section_);
  if (n == 0) return;
  int& i = index_[int(section_)];
  if (section_ == Section::Playlist && n > 1) page_.highlightEntry(i, false);
  i = ((i + delta) % n + n) % n;
  drawHighlight();
}

void MediaLibraryNavigator::drawHighlight() {
  if (section_ == Section::Playlist)
    page_.highlightEntry(index_[int(Section::Playlist)], true);
  else
    highlightOnly(index_[int(Section::Buttons)]);
}

void MediaLibraryNavigator::highlightOnly(int button) {
  for (int b = 0; b < kButtonCount; ++b)
    if (b != button) page_.highlightButton(b, false);
  page_.highlightButton(button, true);
}

void MediaLibraryNavigator::removeHighlight() {
  if (section_ == Section::Playlist)
    page_.highlightEntry(index_[int(Section::Playlist)], false);
  else
    page_.highlightButton(index_[int(Section::Buttons)], false);
}

void MediaLibraryNavigator::onControlClick() {
  if (section_ != Section::Buttons) return;
  switch (Button(index_[int(Section::Buttons)])) {
    case Button::Play: MLPlayPlayList(); break;
    case Button::Repeat: MLRepeat(); break;
    case Button::Exit: MLExit(); break;
  }
}

void MediaLibraryNavigator::onDelete() {
  if (section_ != Section::Playlist || playlist_.isEmpty()) return;
  int& i = index_[int(Section::Playlist)];
  page_.deleteRow(i);
  playlist_.removeAt(i);
  if (!playlist_.isEmpty()) {
    if (i >= playlist_.size()) i = int(playlist_.size()) - 1;
  } else {
    i = 0;
    section_ = Section::Buttons;
    index_[int(Section::Buttons)] = int(Button::Play);
  }
  drawHighlight();
}

bool MediaLibraryNavigator::removeTitle(const QString& remoteFileName) {
  for (int i = 0; i < playlist_.size(); ++i) {
    if (playlist_.at(i).remoteFileName != remoteFileName) continue;
    removeHighlight();
    section_ = Section::Playlist;
    index_[int(Section::Playlist)] = i;
    onDelete();
    return true;
  }
  return false;
}

void MediaLibraryNavigator::pointAt(Section section, int index) {
  if (index < 0 || index >= count(section)) return;
  if (section == section_ && index == index_[int(section_)]) return;
  removeHighlight();
  section_ = section;
  index_[int(section_)] = index;
  drawHighlight();
}

void MediaLibraryNavigator::playFromEntry(int index) {
  if (index < 0 || index >= playlist_.size()) return;
  pointAt(Section::Playlist, index);
  play(index);
}

void MediaLibraryNavigator::MLPlayPlayList() { play(0); }

void MediaLibraryNavigator::play(int from) {
  if (playlist_.isEmpty()) {
    actions_.showMessage(emptyPlaylistText());
    return;
  }
  // Starting in the middle: without repeat the rest of the list plays; with repeat the titles before
  // the start follow the last one, so the whole list still goes round.
  QList<MediaInfo> titles = playlist_.mid(from);
  if (repeat_) titles += playlist_.mid(0, from);
  actions_.leaveLibrary();
  actions_.playList(titles);
}

void MediaLibraryNavigator::MLRepeat() {
  repeat_ = !repeat_;
  actions_.setPlayListRepeat(repeat_);
  page_.setRepeatText(repeat_ ? repeatOnText() : repeatOffText());
}

void MediaLibraryNavigator::MLExit() { actions_.leaveLibrary(); }

void MediaLibraryNavigator::setPlayerRepeatOff() { actions_.setPlayListRepeat(false); }
void MediaLibraryNavigator::setPlayerRepeatOn() { actions_.setPlayListRepeat(true); }
