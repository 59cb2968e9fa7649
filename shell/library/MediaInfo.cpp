// The shell's record of one title: names on the server and on disk, texts, advertising and
// pay-per-view values, and download progress; filled from the guide page's hidden fields.
#include "shell/library/MediaInfo.h"

#include <QSaveFile>

#include <cfenv>
#include <cmath>
#include <limits>

#include "shell/session/PropertyLoader.h"

namespace {

// The text's numeric value rounded half to even, as the record's integer properties have always
// converted; nothing for text that is not a number or does not fit.
template <typename Int>
bool toInteger(const QString& text, Int* out) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return false;
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(v);
  std::fesetround(saved);
  if (r < double(std::numeric_limits<Int>::min()) || r > double(std::numeric_limits<Int>::max())) return false;
  *out = Int(r);
  return true;
}

}  // namespace

const std::array<MediaInfo::PageField, 21>& MediaInfo::pageFields() {
  static const std::array<PageField, 21> fields{{
      {"c_uid", "remoteFileName"},
      {"c_filename", "localFileName"},
      {"c_fileExtension", "fileExtension"},
      {"c_mediaTitle", "mediaTitle"},
      {"c_actors", "actors"},
      {"c_year", "year"},
      {"c_description", "desc"},
      {"c_total_ads", "total_ads"},
      {"c_ad_interval", "ad_interval"},
      {"c_ad_name", "ad_name"},
      {"c_ad_number", "ad_number"},
      {"c_tokens", "tokens"},
      {"c_userTokenValue", "userTokenValue"},
      {"c_numHours", "numhours"},
      {"c_streamtype", "streamtype"},
      {"c_mediaID", "mediaID"},
      {"c_iptvID", "iptvID"},
      {"c_playlist", "playlist"},
      {"c_adbeginning", "adbeginning"},
      {"c_cid", "cid"},
      {"c_priceFormatted", "priceFormatted"},
  }};
  return fields;
}

void MediaInfo::fillNeededInfo(const QMap<QString, QString>& values) {
  for (const PageField& f : pageFields()) {
    const auto it = values.constFind(QLatin1String(f.field));
    if (it != values.constEnd()) setProperty(QLatin1String(f.property), it.value());
  }
}

bool MediaInfo::setProperty(const QString& property, const QString& text) {
  struct Text {
    const char* name;
    QString MediaInfo::*member;
  };
  static const Text texts[] = {
      {"remoteFileName", &MediaInfo::remoteFileName}, {"localFileName", &MediaInfo::localFileName},
      {"mediaTitle", &MediaInfo::mediaTitle},         {"actors", &MediaInfo::actors},
      {"year", &MediaInfo::year},                     {"desc", &MediaInfo::desc},
      {"total_ads", &MediaInfo::total_ads},           {"ad_interval", &MediaInfo::ad_interval},
      {"ad_name", &MediaInfo::ad_name},               {"ad_number", &MediaInfo::ad_number},
      {"streamtype", &MediaInfo::streamtype},         {"mediaID", &MediaInfo::mediaID},
      {"iptvID", &MediaInfo::iptvID},                 {"playlist", &MediaInfo::playlist},
      {"adbeginning", &MediaInfo::adbeginning},       {"cid", &MediaInfo::cid},
      {"priceFormatted", &MediaInfo::priceFormatted},
  };
  for (const Text& t : texts) {
    if (property == QLatin1String(t.name)) {
      this->*t.member = text;
      return true;
    }
  }
  if (property == QLatin1String("fileExtension")) {
    setFileExtension(text);
    return true;
  }
  if (property == QLatin1String("tokens")) return toInteger(text, &tokens);
  if (property == QLatin1String("numhours")) return toInteger(text, &numhours);
  if (property == QLatin1String("userTokenValue")) {
    bool ok = false;
    const float v = text.trimmed().toFloat(&ok);  // a single-precision value, kept in a double
    if (!ok || !std::isfinite(v)) return false;
    userTokenValue = double(v);
    return true;
  }
  return false;
}

void MediaInfo::setFileExtension(const QString& ext) {
  fileExtension_ = (ext.isEmpty() || ext.startsWith(u'.')) ? ext : QLatin1Char('.') + ext;
}

bool MediaInfo::load(const QString& path) {
  PropertyLoader loader;
  if (!loader.loadFile(path)) return false;
  qint64 bytes = 0;
  if (!toInteger(loader.getString(QStringLiteral("Media.downloadedBytes"), QStringLiteral("0")), &bytes)) return false;
  downloadedBytes = bytes;
  return true;
}

bool MediaInfo::Save(const QString& path) const {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write("Media.downloadedBytes=" + QByteArray::number(downloadedBytes) + "\r\n\r\n");
  return f.commit();
}
