// The hit report's own web-service caller: the last answer it received, cut to 32000 bytes.
#include "shell/feed/webfunction.h"

#include <QStringDecoder>

#include "shell/feed/FeedRequests.h"

namespace {

// The first bytes of the answer as text; a character the cut splits is dropped, not mangled.
QString firstBytesAsText(const QByteArray& body, qsizetype limit) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  if (body.size() <= limit) return utf8.decode(body);
  qsizetype end = limit;
  // Back up over continuation bytes to the start of the character the cut falls into.
  while (end > 0 && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80) --end;
  return utf8.decode(body.left(end));
}

}  // namespace

webfunction::webfunction(WebServices& services) : services_(services) {}

webfunction::~webfunction() { state_->alive = false; }

WebServices::RequestId webfunction::webservice(const QString& strUrl, const QByteArray& strFormData,
                                               std::function<void(const QString&)> done) {
  return services_.postXml(strUrl, strFormData, [state = state_, done = std::move(done)](const WebAnswer& a) {
    if (a.ok()) state->webresult = firstBytesAsText(a.body, kAnswerCut);
    if (state->alive && done) done(state->webresult);
  });
}

WebServices::RequestId webfunction::iptv_hits(const QString& provider, const QString& userID, const QString& mediaID) {
  return webservice(QString::fromLatin1(FeedRequests::kHitPath), FeedRequests::hitBody(provider, userID, mediaID));
}

WebServices::RequestId webfunction::iptv_hits(const PlayerProperties& playerProp, const MediaInfo& currentSelected) {
  return iptv_hits(playerProp.contentDistributor(), playerProp.userID(), currentSelected.mediaID);
}
