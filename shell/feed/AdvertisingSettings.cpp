// The advertising values of a stream feed: pre-roll or interval, how many, how often, which stream.
#include "shell/feed/AdvertisingSettings.h"

#include <QStringView>

#include <cmath>
#include <limits>

#include "shell/feed/AESDecrypt.h"
#include "shell/feed/AddressKey.h"
#include "shell/feed/xml_parser.h"

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A value the integer type cannot hold counts as no value, as an unreadable setting does.
template <typename Int>
Int toIntegerOrZero(double value) {
  const double r = roundHalfEven(value);
  if (!(r >= std::numeric_limits<Int>::min() && r <= std::numeric_limits<Int>::max())) return 0;
  return static_cast<Int>(r);
}

}  // namespace

double leadingNumber(const QString& text) {
  const QStringView t(text);
  qsizetype i = 0;
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t' || t[i] == u'\r' || t[i] == u'\n')) ++i;
  const qsizetype start = i;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
  qsizetype digits = 0;
  for (; i < t.size() && isDigit(t[i]); ++i) ++digits;
  if (i < t.size() && t[i] == u'.')
    for (++i; i < t.size() && isDigit(t[i]); ++i) ++digits;
  if (digits == 0) return 0;
  bool ok = false;
  const double v = t.mid(start, i - start).toString().toDouble(&ok);
  return ok ? v : 0;
}

double roundHalfEven(double value) {
  const double down = std::floor(value);
  const double fraction = value - down;
  if (fraction < 0.5) return down;
  if (fraction > 0.5) return down + 1;
  return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

AdvertisingSettings readAdvertisingSettings(const QString& doc, const QString& secureToken, const QString& passphrase) {
  AdvertisingSettings s;
  s.ad_preroll = xml_parser::getTagText(doc, QStringLiteral("preRoll"), 1);
  s.ad_number = toIntegerOrZero<qint16>(leadingNumber(xml_parser::getTagText(doc, QStringLiteral("repeatTimes"), 1)));
  s.ad_interval =
      toIntegerOrZero<qint32>(leadingNumber(xml_parser::getTagText(doc, QStringLiteral("playFrequency"), 1)) * 60);

  s.commercial_url = xml_parser::getTagText(doc, QStringLiteral("commercialRvsUrl"), 1);
  if (s.commercial_url == QLatin1String(xml_parser::kTagNotFound)) {
    s.commercial = AdvertisingSettings::Commercial::Missing;
  } else if (s.commercial_url.startsWith(QLatin1String("Error")) || s.commercial_url.startsWith(QLatin1String("rvs"))) {
    s.commercial = AdvertisingSettings::Commercial::Plain;
  } else {
    // The key does not depend on whether the guide item's own address was encrypted.
    const DecryptedAddress d =
        decryptStreamAddress(s.commercial_url, AddressKey::addressKeyText(passphrase, secureToken));
    if (d.ok()) {
      s.commercial = AdvertisingSettings::Commercial::Decrypted;
      s.commercial_url = d.address.trimmed();
    } else {
      // An advertisement that cannot play would stop the programme it interrupts.
      s.commercial = AdvertisingSettings::Commercial::NotDecrypted;
      s.commercial_url.clear();
      s.ad_number = 0;
    }
  }
  return s;
}
