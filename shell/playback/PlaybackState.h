// The playback floor's variables: what plays, the feed's server list and the advertisement state.
// The floor's parts share them; nothing outside the floor sees them (it reads the snapshot); all
// on the UI thread.
#pragma once

#include <QString>
#include <QStringList>

#include "shell/library/MediaInfo.h"
#include "shell/model/ServerLadder.h"

struct PlaybackState {
  // The record of what the viewer plays: a copy taken when its play started, so a look at another
  // item in the guide while it plays (or while the play flow waits) never changes it.
  MediaInfo playing;
  // Title of the streamed title started last; empty after playback ended or stopped.
  QString video_name;
  // The address handed to the player (after decryption).
  QString decrypted_url;
  // The item is a channel whose stream is a looping file.
  bool playlist = false;

  // The feed's servers, in falling bitrate order, and the one in use.
  ServerLadder ladder;

  // Advertisements: "1" pre-roll next, "0" interval advertisements, anything else neither.
  QString ad_preroll;
  int ad_number = 0;
  qint64 ad_interval = 0;  // seconds
  QString commercial_url;
  bool ad_status = false;   // advertisements armed for the title
  bool ad_playing = false;  // an advertisement plays now
  qint64 lastvideoposition = 0;
  // The programme's duration, from the programme's own first duration notice; 0 until then.
  qint64 endofmovie = 0;
};
