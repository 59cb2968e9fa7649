// libFuzzer target: the FTP control connection's arrivals joined into replies, SIZE and PASV read from them.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "fuzz/support/Pieces.h"
#include "shell/library/ftp/FtpReply.h"
#include "shell/library/ftp/ReplyReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelvofuzz::Pieces pieces(data, size);
  ReplyReader reader;
  while (!pieces.done()) {
    const std::uint8_t* piece;
    const std::size_t length = pieces.next(piece);
    const bool failedBefore = reader.failed();
    const QList<ReplyReader::Reply> replies =
        reader.feed(QByteArray(reinterpret_cast<const char*>(piece), static_cast<qsizetype>(length)));
    if (failedBefore && !replies.isEmpty()) __builtin_trap();  // nothing is read after an error
    if (reader.failed() && reader.error().isEmpty()) __builtin_trap();
    for (const ReplyReader::Reply& reply : replies) {
      if (reply.code < 100 || reply.code > 999) __builtin_trap();  // a reply code has three digits
      if (const auto bytes = FtpReply::size(reply.lastLine); bytes && *bytes < 0) __builtin_trap();
      FtpReply::passivePort(reply.lastLine);
    }
  }
  // Both readers also see text that never went through the reply reader.
  const QString whole = QString::fromUtf8(reinterpret_cast<const char*>(pieces.rest()),
                                          static_cast<qsizetype>(pieces.restSize()));
  if (const auto bytes = FtpReply::size(whole); bytes && *bytes < 0) __builtin_trap();
  FtpReply::passivePort(whole);
  return 0;
}
