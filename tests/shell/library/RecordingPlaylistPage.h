// A media library page and shell that write down every call, for the navigator tests.
#pragma once

#include <QStringList>

#include "shell/library/PlaylistActions.h"
#include "shell/library/PlaylistPage.h"

namespace kelvotest {

// Implements both the page interface and the actions interface, so one log records drawing and
// shell calls in the order they happen.
class RecordingPlaylistPage : public PlaylistPage, public PlaylistActions {
 public:
  // Each line is a short word form of one call, for example "entry 1 on", "delete 2" or "repeat
  // text ONCE".
  QStringList log;

  void highlightButton(int button, bool on) override {
    log << QStringLiteral("button %1 %2").arg(button).arg(on ? "on" : "off");
  }
  void highlightEntry(int index, bool on) override {
    log << QStringLiteral("entry %1 %2").arg(index).arg(on ? "on" : "off");
  }
  void insertRow(const QString& cellHtml) override { log << QStringLiteral("row ") + cellHtml; }
  void deleteRow(int index) override { log << QStringLiteral("delete %1").arg(index); }
  void setRepeatText(const QString& text) override { log << QStringLiteral("repeat text ") + text; }

  void showMessage(const QString& text) override { log << QStringLiteral("message ") + text; }
  // Records the titles by remote file name joined with commas, for example "play a,b,c".
  void playList(const QList<MediaInfo>& titles) override {
    QStringList names;
    for (const MediaInfo& m : titles) names << m.remoteFileName;
    log << QStringLiteral("play ") + names.join(u',');
  }
  // Records only the player's repeat switch; the page's repeat text is logged separately by
  // setRepeatText.
  void setPlayListRepeat(bool repeat) override { log << QStringLiteral("player repeat %1").arg(repeat ? "on" : "off"); }
  void leaveLibrary() override { log << QStringLiteral("leave"); }
};

}  // namespace kelvotest
