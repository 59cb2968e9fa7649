// The feed's stream servers in falling bitrate order and the one in use: the switch down after a
// slow link and the step back up after a quiet spell both move along it.
#pragma once

#include <QString>
#include <QStringList>

struct ServerLadder {
  QStringList servers;    // the addresses, best bitrate first
  QStringList bitrates;   // the bitrate text (kbit/s) of each server
  bool adaptive = false;  // the feed offered switching (its "adaptiveServers" list)
  int current = 0;        // the server in use

  QString address() const { return servers.value(current); }
  QString bitrate() const { return bitrates.value(current); }
  // One server down (a lower bitrate); false when none is left below.
  bool stepDown() {
    if (current < 0 || current + 1 >= servers.size()) return false;
    ++current;
    return true;
  }
  // One server up (a higher bitrate); false at the best one.
  bool stepUp() {
    if (current <= 0 || current > servers.size()) return false;
    --current;
    return true;
  }
  bool atBest() const { return current <= 0; }
};
