// Shared helpers of the shell: duration text, NUL-cut strings and file and folder tests.
#include "shell/session/General.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace General {

QString durationText(double hours) {
  constexpr double kDay = 86400;
  constexpr double kHour = 3600;
  constexpr double kMinute = 60;
  // Infinite or NaN input yields an empty string; a zero or negative value skips every branch and
  // ends as "0 Second(s)".
  if (!std::isfinite(hours)) return {};
  double seconds = hours * 3600.0;
  QString days, hrs, mins, secs;
  // Exactly one day takes the singular text, while more than a day counts whole days: 25 hours
  // (90000 s) gives "1 Days " and leaves 3600 s for the hour step.
  if (seconds > kDay) {
    const double n = std::floor(seconds / kDay);
    days = QString::number(n, 'f', 0) + " Days ";
    seconds -= n * kDay;
  } else if (seconds == kDay) {
    days = "1 Day ";
    seconds = 0;
  }
  if (seconds >= kHour) {
    const double n = std::floor(seconds / kHour);
    hrs = QString::number(n, 'f', 0) + " Hour(s) ";
    seconds -= n * kHour;
  }
  if (seconds >= kMinute) {
    const double n = std::floor(seconds / kMinute);
    mins = QString::number(n, 'f', 0) + " Minutes) ";
    seconds -= n * kMinute;
  }
  // The remainder keeps its fraction: 0.01 hours is 36 s and gives "36 Seconds) ".
  if (seconds > 0) secs = QString::number(seconds, 'g', 12) + " Seconds) ";
  const QString all = days + hrs + mins + secs;
  return all.isEmpty() ? QStringLiteral("0 Second(s)") : all;
}

// Truncates the caller's string in place and also returns the shortened text.
QString cutAtNul(QString& text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  if (nul >= 0) text.truncate(nul);
  return text;
}

bool isFile(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  return info.exists() && !info.isDir();
}

bool folderExists(const QString& path) {
  if (path.isEmpty()) return false;
  return QFileInfo(path).isDir();
}

bool FileExists(QString& name, const QString& mediaPath) {
  // Plain concatenation with no separator added; the media path of PlayerProperties already ends
  // in one.
  name = mediaPath + name;
  return isFile(name);
}

bool CreatePath(QString& path) {
  if (path.isEmpty()) return false;
  // The caller's path keeps the added separator, and mkpath also succeeds when the folder already
  // exists.
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return QDir().mkpath(path) && QFileInfo(path).isDir();
}

}  // namespace General
