// Reader of "zelto.ini": up to 20 key=value pairs, first occurrence wins, keys compared exactly.
#include "shell/session/PropertyLoader.h"

#include <QFile>

#include <cfenv>
#include <cmath>

namespace {
// A settings file is a few hundred bytes; anything past this is not read (garbage or the wrong file).
constexpr qint64 kMaxSettingsBytes = 1 << 20;
}  // namespace

QStringList splitSettingsLines(const QString& text) {
  QStringList lines;
  QString current;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == u'\r' || c == u'\n') {
      lines << current;
      current.clear();
      if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
    } else {
      current += c;
    }
  }
  if (!current.isEmpty()) lines << current;
  return lines;
}

QString trimBlanks(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s.at(b) == u' ') ++b;
  while (e > b && s.at(e - 1) == u' ') --e;
  return s.mid(b, e - b);
}

bool PropertyLoader::loadFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.read(kMaxSettingsBytes);
  if (f.error() != QFileDevice::NoError) return false;
  loadText(bytes);
  return true;
}

void PropertyLoader::loadText(const QByteArray& bytes) {
  for (const QString& raw : splitSettingsLines(QString::fromUtf8(bytes))) {
    if (count_ >= kCapacity) break;
    const QString line = trimBlanks(raw);
    if (line.startsWith(u'\'')) continue;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) continue;
    keys_[count_] = line.left(eq);
    values_[count_] = line.mid(eq + 1);
    ++count_;
  }
}

QString PropertyLoader::getString(const QString& key, const QString& defaultValue) const {
  for (int i = 0; i < count_; ++i)
    if (keys_[i] == key) return values_[i];
  return defaultValue;
}

qint16 PropertyLoader::getInteger(const QString& key, qint16 defaultValue) const {
  const QString text = getString(key, QString());
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return defaultValue;
  // Banker's rounding, as the conversion of the settings' integers has always done.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(v);
  std::fesetround(saved);
  if (r < -32768 || r > 32767) return defaultValue;
  return qint16(r);
}
