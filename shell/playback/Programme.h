// A programme as the play flow commits it to the viewer: the item, its servers and its
// advertisements, read from its feed and handed over whole once the charge is done.
#pragma once

#include <QString>

#include "shell/library/MediaInfo.h"
#include "shell/model/ServerLadder.h"

struct Programme {
  // The advertisements the feed armed for the title: "1" a pre-roll next, "0" interval
  // advertisements every intervalSeconds, anything else neither; count left to play.
  struct Advertising {
    QString preroll;
    int count = 0;
    qint64 intervalSeconds = 0;
    QString address;
  };

  MediaInfo item;
  ServerLadder ladder;  // the first server's address is where it starts
  Advertising ads;
  // A live channel whose stream is a looping file: it starts at the time of day.
  bool looping = false;
};
