// The running download's progress in words and figures.
#include "shell/download/DownloadProgressText.h"

#include <QStringList>

#include <cmath>

#include "shell/download/DownloadQueue.h"

namespace {
constexpr double kKilo = 1024.0;
const QString kSeparator = QStringLiteral("  \u00b7  ");

QString oneDecimal(double v) { return QString::number(v, 'f', 1); }

QString durationText(qint64 seconds) {
  // Hours appear only when there is at least one, and are never wrapped at 24; minutes and seconds
  // are zero padded to two digits. For example, 3725 seconds gives h=1, m=2, s=5, which prints
  // "1:02:05", and 41 seconds prints "0:41".
  const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}
}  // namespace

QString downloadSizeText(qint64 bytes) {
  const double b = double(std::max<qint64>(bytes, 0));
  // Negative counts show as "0 KB". Below 1024 × 1024 bytes the text is whole KB, rounded to
  // nearest: 655360 bytes is 640.0 KB and prints "640 KB".
  if (b < kKilo * kKilo) return QStringLiteral("%1 KB").arg(std::llround(b / kKilo));
  if (b < kKilo * kKilo * kKilo) return oneDecimal(b / (kKilo * kKilo)) + QStringLiteral(" MB");
  return oneDecimal(b / (kKilo * kKilo * kKilo)) + QStringLiteral(" GB");
}

QString downloadProgressText(qint64 bytes, qint64 size, double bytesPerSecond) {
  QStringList parts;
  if (size > 0) {
    parts << QString::number(DownloadQueue::percentOf(bytes, size)) + QLatin1Char('%');
    parts << downloadSizeText(bytes) + QStringLiteral(" of ") + downloadSizeText(size);
  } else {
    parts << downloadSizeText(bytes);
  }
  if (bytesPerSecond > 0) {
    parts << downloadSizeText(qint64(bytesPerSecond)) + QStringLiteral("/s");
    // The time left is rounded up, so a fraction of a second still left never reads as "0:00". For
    // example, 5000000 bytes left at 131072 B/s is about 38.1 s, which prints "0:39 left".
    if (size > bytes) parts << durationText(qint64(std::ceil(double(size - bytes) / bytesPerSecond))) + QStringLiteral(" left");
  }
  return parts.join(kSeparator);
}
