// The movie cache manager's size texts and its low-space rule.
#include "shell/library/CacheSpaceText.h"

#include <cfenv>
#include <cmath>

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
  // Halves go to the even number, as the system's rounding always did: exactly half a unit warns.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double units = std::nearbyint(double(freeBytes) / kWarnUnit);
  std::fesetround(saved);
  return units < 1.0;
}

QString lowSpaceWarning() {
  return QStringLiteral(
      "You have less than 1GB left in your harddrive for storing video cache. You might have problems viewing "
      "videos.  Please free up more space on the current harddrive or use the movie cache manager to select "
      "another harddrive with more than 1GB of harddrive space.");
}

}  // namespace CacheSpaceText
