// The checks a movie list must pass before the guide opens, and the guide's start address.
#include "shell/session/MovieListCheck.h"

#include "shell/session/SessionData.h"

const char* const kProviderRefusalText =
    "You are either using the wrong provider name or your account has expired/disabled.  "
    "Please check with your service provider. Or the service is temporarily unavailable.";

MovieListVerdict checkMovieList(const SessionData& data) {
  auto fail = [](QStringList texts, bool provider = false) { return MovieListVerdict{false, std::move(texts), provider}; };
  const QString error = data.getXMLAttributes("error");
  // A missing error attribute is its own failure, and any value other than "0" counts as the
  // provider refusing the account.
  if (error.isEmpty()) return fail({"Error Code 12"});
  if (error != "0") return fail({QString::fromLatin1(kProviderRefusalText)}, true);

  static const struct {
    const char* name;
    int code;
  } required[] = {{"releaseEpg", 13}, {"epgGuide", 14},    {"iptvListUrl", 15}, {"stbUpdate", 16},
                  {"stbResponse", 17}, {"urlEnc", 18},     {"secureToken", 19}, {"serverList", 20}};
  // Checked in table order, so the first missing attribute decides: lacking both epgGuide and
  // serverList gives "Error Code 14".
  for (const auto& r : required)
    if (data.getXMLAttributes(r.name).isEmpty()) return fail({QStringLiteral("Error Code %1").arg(r.code)});
  // Two status lines, and the detail comes last, so it is the one that stays.
  if (data.getXMLAttributes("secureComm").isEmpty())
    return fail({"Error Code 21", "secureComm missing from movieList"});
  if (data.getXMLAttributes("needReset").isEmpty()) return fail({"Error Code 22"});
  return {true, {}, false};
}

QString buildStbEpgURL(const QString& epgGuide, const QString& userID, int major, int minor) {
  // The parts are appended as they are, with no separator check or escaping; major 2 and minor 5
  // end the address with "&playerVer=2.5".
  return epgGuide + "&sid=" + userID + "&playerVer=" + QString::number(major) + u'.' + QString::number(minor);
}
