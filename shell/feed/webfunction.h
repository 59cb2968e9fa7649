// The hit report's own web-service caller: the last answer it received, cut to 32000 bytes.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "shell/feed/WebServices.h"
#include "shell/library/MediaInfo.h"
#include "shell/session/PlayerProperties.h"

class webfunction {
 public:
  // An answer longer than this is cut to its first bytes.
  static constexpr qsizetype kAnswerCut = 32000;

  explicit webfunction(WebServices& services);
  // Requests still running are left to finish; nothing is called back any more.
  ~webfunction();
  webfunction(const webfunction&) = delete;
  webfunction& operator=(const webfunction&) = delete;

  // POSTs strFormData to the service prefix followed by strUrl. When it ends, webresult is the
  // answer (its first kAnswerCut bytes as text) or, after a failure, what it was before; done, if
  // given, then receives webresult.
  WebServices::RequestId webservice(const QString& strUrl, const QByteArray& strFormData,
                                    std::function<void(const QString& webresult)> done = {});

  // Reports that the subscriber tuned the channel mediaID; the answer is not looked at and a
  // failure goes unnoticed.
  WebServices::RequestId iptv_hits(const QString& provider, const QString& userID, const QString& mediaID);
  // The same for the guide's current selection, as the signed-in subscriber.
  WebServices::RequestId iptv_hits(const PlayerProperties& playerProp, const MediaInfo& currentSelected);

  QString webresult() const { return state_->webresult; }

 private:
  struct State {
    QString webresult;
    bool alive = true;
  };
  WebServices& services_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
