// The web-service requests of the guide: their paths and form bodies.
#pragma once

#include <QByteArray>
#include <QString>

// Every value is percent-encoded, so a password holding "&", "=", "+" or "%" arrives as typed.
namespace FeedRequests {

inline constexpr const char* kPayPerViewPath = "ppvXml20090201.aspx";
inline constexpr const char* kChannelFeedPath = "pcPlayerChannels.aspx";
inline constexpr const char* kHitPath = "iptvhits.aspx";

// The three uses of the pay-per-view service, by their "charge" value.
enum class Charge {
  SubscriptionCheck = 0,  // may the subscriber watch the title?
  Charge = 1,             // rent it
  StreamFeed = 2,         // its servers and advertising
};

// "ispID=" provider "&username=" user "&password=" password "&medialibraryid=" media id "&charge=" 0, 1 or 2.
QByteArray payPerViewBody(const QString& provider, const QString& userID, const QString& userPass,
                          const QString& mediaID, Charge charge);

// "userID=" provider "&sID=" user "&filter=true&channelid=" media id: "userID" carries the provider.
QByteArray channelFeedBody(const QString& provider, const QString& userID, const QString& mediaID);

// "ispID=" provider "&userName=" user "&iptvID=" media id.
QByteArray hitBody(const QString& provider, const QString& userID, const QString& mediaID);

// A form value: UTF-8, every byte but letters, digits and "-._~" written as %XX.
QByteArray formValue(const QString& value);

}  // namespace FeedRequests
