// libFuzzer target: the authentication server's movie list, as it arrives in chunks, checked and looked up.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "fuzz/support/Pieces.h"
#include "shell/session/MovieListCheck.h"
#include "shell/session/SessionData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelvofuzz::Pieces pieces(data, size);
  SessionData session;
  while (!pieces.done()) {
    const std::uint8_t* piece;
    const std::size_t length = pieces.next(piece);
    session.append(QString::fromUtf8(reinterpret_cast<const char*>(piece), static_cast<qsizetype>(length)));
  }
  const MovieListVerdict verdict = checkMovieList(session);
  if (verdict.accepted != verdict.statusTexts.isEmpty()) __builtin_trap();
  for (const char* name : {"error", "releaseEpg", "epgGuide", "iptvListUrl", "stbUpdate", "stbResponse", "urlEnc",
                           "secureToken", "serverList", "secureComm", "needReset", "playerVer", "balance"}) {
    const QString value = session.getXMLAttributes(QString::fromLatin1(name));
    if (value.contains(u'"')) __builtin_trap();  // a value ends at its closing quote
  }
  buildStbEpgURL(session.getXMLAttributes(QStringLiteral("epgGuide")), QStringLiteral("user"), 1, 0);
  return 0;
}
