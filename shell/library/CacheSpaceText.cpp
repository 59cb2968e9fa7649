// The movie cache manager's size texts and its low-space rule.
#include "shell/library/CacheSpaceText.h"

namespace CacheSpaceText {

QString threeDecimals(double value) {
  QString text = QString::number(value, 'f', 3);
  while (text.endsWith(u'0')) text.chop(1);
  return text;  // the point stays even when every decimal went
}

QString sizeText(qint64 bytes) {
  if (bytes < 0) return {};
  if (bytes >= kGiB) return threeDecimals(double(bytes) / double(kGiB)) + QStringLiteral("GB");
  return threeDecimals(double(bytes) / double(kMiB)) + QStringLiteral("MB");
}

bool isLow(qint64 freeBytes) {
  // The rounding sends exactly half a unit to the even 0, so the mark itself warns.
  return freeBytes <= winmsg::kLowSpaceMarkBytes;
}

QString lowSpaceWarning() {
  return QStringLiteral(
      "You have less than 1GB left in your harddrive for storing video cache. You might have problems viewing "
      "videos.  Please free up more space on the current harddrive or use the movie cache manager to select "
      "another harddrive with more than 1GB of harddrive space.");
}

}  // namespace CacheSpaceText
