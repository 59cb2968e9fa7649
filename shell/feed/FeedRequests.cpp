// The web-service requests of the guide: their paths and form bodies.
#include "shell/feed/FeedRequests.h"

#include <QUrl>

namespace FeedRequests {

// QUrl::toPercentEncoding works on the UTF-8 bytes, so "a&b=c" becomes "a%26b%3Dc" and "+" becomes
// "%2B".
QByteArray formValue(const QString& value) { return QUrl::toPercentEncoding(value); }

QByteArray payPerViewBody(const QString& provider, const QString& userID, const QString& userPass,
                          const QString& mediaID, Charge charge) {
  // The enum's value gives the number, so Charge::StreamFeed ends the body with "&charge=2".
  return "ispID=" + formValue(provider) + "&username=" + formValue(userID) + "&password=" + formValue(userPass) +
         "&medialibraryid=" + formValue(mediaID) + "&charge=" + QByteArray::number(static_cast<int>(charge));
}

QByteArray channelFeedBody(const QString& provider, const QString& userID, const QString& mediaID) {
  // Only the three values go through formValue; the field names and "filter=true" are fixed text.
  return "userID=" + formValue(provider) + "&sID=" + formValue(userID) + "&filter=true&channelid=" +
         formValue(mediaID);
}

QByteArray hitBody(const QString& provider, const QString& userID, const QString& mediaID) {
  // "userName" is spelled differently from the pay-per-view body's "username", and each body keeps
  // its own spelling.
  return "ispID=" + formValue(provider) + "&userName=" + formValue(userID) + "&iptvID=" + formValue(mediaID);
}

}  // namespace FeedRequests
