// Reading the FTP server's replies: the reply code of one arrival, the size of a SIZE reply and the
// data port of a PASV reply.
#include "shell/library/ftp/FtpReply.h"

#include <QStringList>

namespace FtpReply {
namespace {

// The first three characters of line as a reply code, or 0.
int leadingCode(const QString& line) {
  if (line.size() < 4) return 0;
  int value = 0;
  for (int i = 0; i < 3; ++i) {
    const QChar c = line.at(i);
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + (c.unicode() - u'0');
  }
  return value;
}

}  // namespace

int code(const QString& arrival) {
  if (arrival.size() < kMinimumReplyLength) return 0;
  int found = 0;
  for (const QString& line : arrival.split(QStringLiteral("\r\n"))) {
    const int value = leadingCode(line);
    // "NNN-" opens or continues a multi-line reply; only its last line "NNN " carries the code.
    if (value != 0 && line.at(3) == u' ') found = value;
  }
  return found;
}

std::optional<qint64> size(const QString& arrival) {
  const QStringList parts = arrival.split(u' ');
  if (parts.size() < 2) return std::nullopt;
  bool ok = false;
  const qint64 value = parts.at(1).trimmed().toLongLong(&ok);
  if (!ok || value < 0) return std::nullopt;
  return value;
}

std::optional<quint16> passivePort(const QString& arrival) {
  const qsizetype open = arrival.indexOf(u'(');
  const qsizetype close = arrival.indexOf(u')');
  if (open < 0 || close < open) return std::nullopt;
  const QStringList fields = arrival.mid(open + 1, close - open - 1).split(u',');
  if (fields.size() != 6) return std::nullopt;
  int numbers[6];
  for (int i = 0; i < 6; ++i) {
    bool ok = false;
    numbers[i] = fields.at(i).trimmed().toInt(&ok);
    if (!ok || numbers[i] < 0 || numbers[i] > 255) return std::nullopt;
  }
  const int port = numbers[4] * 256 + numbers[5];
  if (port == 0) return std::nullopt;
  return quint16(port);
}

}  // namespace FtpReply
