// The checks a movie list must pass before the guide opens, and the guide's start address.
#pragma once

#include <QString>
#include <QStringList>

class SessionData;

struct MovieListVerdict {
  bool accepted = false;
  // Status lines to show in turn (the last one stays); empty when accepted.
  QStringList statusTexts;
  // The provider refused the account: later returns to the login page wait 4 s instead of 2.
  bool providerRefusal = false;
};

MovieListVerdict checkMovieList(const SessionData& data);

// epgGuide + "&sid=" + user id + "&playerVer=" + major "." minor.
QString buildStbEpgURL(const QString& epgGuide, const QString& userID, int major, int minor);

extern const char* const kProviderRefusalText;
