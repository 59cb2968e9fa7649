// The provider's web services as the guide sees them: a form POST answered later, or cancelled.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "shell/feed/WebAnswer.h"

class WebServices {
 public:
  using RequestId = quint64;
  using Done = std::function<void(const WebAnswer&)>;

  virtual ~WebServices() = default;

  // POSTs body (already form-encoded) to the service prefix followed by path. Never blocks and
  // never calls done before it returns; done then runs exactly once on the caller's thread, also
  // after a failure or a cancel; only destroying the transport drops pending requests without a
  // call. Ids are never 0 and never reused.
  virtual RequestId postXml(const QString& path, const QByteArray& body, Done done) = 0;

  // Ends a pending request: its done runs with Aborted before cancel returns. False (and nothing
  // happens) when the request has already ended.
  virtual bool cancel(RequestId id) = 0;
};
