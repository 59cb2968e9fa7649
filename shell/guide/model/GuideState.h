// The guide form's shared playback variables: what is selected and playing, the feed's server list
// and the advertisement state. The play flow, the notification handler and the advertisements read
// and write them; all on the UI thread.
#pragma once

#include <QString>
#include <QStringList>

#include "shell/library/MediaInfo.h"

struct GuideState {
  MediaInfo currentSelected;
  // Title of the streamed title started last; empty after playback ended or stopped.
  QString video_name;
  // The address handed to the player (after decryption).
  QString decrypted_url;
  // The item is a channel whose stream is a looping file.
  bool playlist = false;

  // The feed's servers, in falling bitrate order, and the one in use.
  QStringList streamServers;
  QStringList streamBitrates;
  bool adaptive_streaming = false;
  int current_rvslink = 0;
  int max_rvslink = 0;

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
