// What the stream viewer plays, as everyone outside the playback floor sees it: one value, read
// whole from StreamPlayback::snapshot() and read again on its `changed` signal.
#pragma once

#include <QString>

#include "shell/library/MediaInfo.h"

struct PlaybackSnapshot {
  enum class Kind { Nothing, LiveChannel, OnDemand, Advertisement, LocalTitle };
  // Off: nothing recorded. Asked: the viewer was asked (or is being started again to be asked) and
  // has not answered. Recording: the file grows under its name.
  enum class RecordingStage { Off, Asked, Recording };

  Kind kind = Kind::Nothing;
  // The viewer holds a programme: it plays, or it is paused with the programme kept.
  bool holdsProgramme = false;
  bool paused = false;
  // The programme's pictures are on the screen: it plays, or it is paused in the timeshift store
  // (the picture stays, and the channel keys still work).
  bool onScreen = false;
  // The record of what plays (a copy taken when its play was committed), and its title (an
  // advertisement plays in its programme's place: the title stays the programme's).
  MediaInfo programme;
  QString title;
  // The running stream's place and length, in seconds (the advertisement's during one).
  qint64 positionSeconds = 0;
  qint64 lengthSeconds = 0;
  // A channel whose stream is a looping file, started at the time of day.
  bool looping = false;

  // A live channel kept in the viewer's timeshift store.
  struct Timeshift {
    bool available = false;
    qint64 behindLiveMs = 0;
    qint64 spanMs = 0;      // the stretch kept behind the live point
    qint64 positionMs = 0;  // the picture's place in that stretch
    // Within a second of the live point the picture is live.
    bool atLive() const { return behindLiveMs < 1000; }
  } timeshift;

  struct RecordingFigures {
    RecordingStage state = RecordingStage::Off;
    qint64 lengthMs = 0;
    QString filePath;  // its final name once the viewer made the file
  } recording;

  // Rewind, pause and fast forward: an on-demand title, or a live channel kept in its store; never
  // an advertisement.
  bool transport = false;

  // A live channel's pictures are on the screen: the channel keys and Ctrl+R work then.
  bool liveChannel = false;
  bool advertisement() const { return kind == Kind::Advertisement; }
};
