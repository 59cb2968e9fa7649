// Every viewer the shell started while a test watched: the stream's name on the server, the
// position it started at, and the last position any viewer had shown before that start.
#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include "shell/playback/h264Player.h"
#include "winmsg/Messages.h"

namespace kelvotest {

struct ViewerStarts {
  explicit ViewerStarts(h264Player& player) {
    QObject::connect(&player, &h264Player::statusChanged, [this, &player](h264Player::Status s) {
      if (s != h264Player::Status::Playing) return;
      names << QUrl(player.currentUrl()).path().mid(1);
      positions << player.startPosition();
      shownBefore << lastShown;
    });
    QObject::connect(&player, &h264Player::notification, [this](quint64 message, qint64 wParam, qint64) {
      if (message == winmsg::WM_VIEWER_POSITION) lastShown = wParam;
    });
  }
  QStringList names;
  QList<qint64> positions;
  QList<qint64> shownBefore;
  qint64 lastShown = 0;
};

}  // namespace kelvotest
