// The web services over HTTP and HTTPS: form POSTs that never block, with checked certificates,
// time-outs and a size limit on the answer.
#include "shell/feed/NetworkWebServices.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>
#include <QUrl>

namespace {

using Outcome = WebAnswer::Outcome;

bool isServiceAddress(const QUrl& url) {
  return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
         !url.host().isEmpty();
}

Outcome outcomeOfError(QNetworkReply::NetworkError error, bool certificateErrors) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
      return Outcome::Unreachable;
    case QNetworkReply::SslHandshakeFailedError:
      return certificateErrors ? Outcome::CertificateRejected : Outcome::Unreachable;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
      return Outcome::TimedOut;
    case QNetworkReply::OperationCanceledError:
      return Outcome::Aborted;
    default:
      return Outcome::Failed;
  }
}

}  // namespace

NetworkWebServices::NetworkWebServices(std::function<QString()> servicePrefix)
    : servicePrefix_(std::move(servicePrefix)) {}

NetworkWebServices::~NetworkWebServices() {
  // Owners go away with us: their requests end without calling them.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [id, p] : pending)
    if (p.reply) p.reply->abort();
}

void NetworkWebServices::setTimeouts(int silenceMs, int totalMs) {
  silenceMs_ = silenceMs;
  totalMs_ = totalMs;
}

WebServices::RequestId NetworkWebServices::postXml(const QString& path, const QByteArray& body, Done done) {
  const RequestId id = nextId_++;
  Pending& p = pending_[id];
  p.done = std::move(done);

  const QUrl url(servicePrefix_ ? servicePrefix_() + path : path);
  if (!isServiceAddress(url)) {
    // Reported from the event loop, as every other outcome is, so callers see one order of events.
    QTimer::singleShot(0, &manager_, [this, id] {
      WebAnswer a;
      a.outcome = Outcome::BadAddress;
      a.detail = QStringLiteral("no http or https service address");
      finish(id, std::move(a));
    });
    return id;
  }

  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
  // The form carries the subscriber's password: it may follow a redirect only on the same server.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  // Certificates are checked (Qt's default); nothing here ever ignores an SSL error.
  watch(id, manager_.post(request, body));
  return id;
}

void NetworkWebServices::watch(RequestId id, QNetworkReply* reply) {
  Pending& p = pending_[id];
  p.reply = reply;
  p.silence = new QTimer(reply);
  p.silence->setSingleShot(true);
  p.total = new QTimer(reply);
  p.total->setSingleShot(true);
  QObject::connect(p.silence, &QTimer::timeout, reply, [this, id] {
    endTransfer(id, Outcome::TimedOut, QStringLiteral("no data for %1 ms").arg(silenceMs_));
  });
  QObject::connect(p.total, &QTimer::timeout, reply, [this, id] {
    endTransfer(id, Outcome::TimedOut, QStringLiteral("not finished within %1 ms").arg(totalMs_));
  });
  const auto heardFrom = [this, id] {
    const auto it = pending_.find(id);
    if (it != pending_.end()) it->second.silence->start(silenceMs_);
  };
  QObject::connect(reply, &QNetworkReply::uploadProgress, reply, heardFrom);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, id, reply, heardFrom] {
    heardFrom();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > answerLimit_)
      endTransfer(id, Outcome::TooLarge, QStringLiteral("announced %1 bytes").arg(length.toLongLong()));
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, id, heardFrom] {
    heardFrom();
    readSome(id);
  });
  QObject::connect(reply, &QNetworkReply::sslErrors, reply, [this, id](const QList<QSslError>&) {
    const auto it = pending_.find(id);
    if (it != pending_.end()) it->second.certificateErrors = true;
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, id] { onFinished(id); });
  p.silence->start(silenceMs_);
  p.total->start(totalMs_);
}

void NetworkWebServices::readSome(RequestId id) {
  const auto it = pending_.find(id);
  if (it == pending_.end() || it->second.endedAs) return;
  Pending& p = it->second;
  // One byte over the limit is enough to know; the rest is never held in memory.
  p.body += p.reply->read(answerLimit_ + 1 - p.body.size());
  if (p.body.size() > answerLimit_)
    endTransfer(id, Outcome::TooLarge, QStringLiteral("more than %1 bytes").arg(answerLimit_));
}

void NetworkWebServices::endTransfer(RequestId id, WebAnswer::Outcome outcome, const QString& detail) {
  const auto it = pending_.find(id);
  if (it == pending_.end() || it->second.endedAs) return;
  it->second.endedAs = outcome;
  it->second.endedDetail = detail;
  it->second.reply->abort();  // finished follows and reports the outcome set here
}

void NetworkWebServices::onFinished(RequestId id) {
  const auto it = pending_.find(id);
  if (it == pending_.end()) return;
  readSome(id);
  WebAnswer a = answerOf(it->second);
  finish(id, std::move(a));
}

WebAnswer NetworkWebServices::answerOf(Pending& p) const {
  QNetworkReply* reply = p.reply;
  WebAnswer a;
  a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (p.endedAs) {
    a.outcome = *p.endedAs;
    a.detail = p.endedDetail;
    return a;
  }
  if (reply->error() == QNetworkReply::NoError) {
    if (a.status >= 200 && a.status < 300) {
      a.outcome = Outcome::Answered;
      a.body = std::move(p.body);
    } else {
      a.outcome = Outcome::HttpError;  // a redirect it may not follow, or no status at all
      a.detail = QStringLiteral("status %1").arg(a.status);
    }
    return a;
  }
  a.detail = reply->errorString();
  a.outcome = a.status >= 300 ? Outcome::HttpError : outcomeOfError(reply->error(), p.certificateErrors);
  return a;
}

void NetworkWebServices::finish(RequestId id, WebAnswer answer) {
  const auto it = pending_.find(id);
  if (it == pending_.end()) return;
  Done done = std::move(it->second.done);
  if (QNetworkReply* reply = it->second.reply) {
    it->second.silence->stop();
    it->second.total->stop();
    reply->deleteLater();
  }
  pending_.erase(it);
  // Last, since done may post again, cancel others or destroy this transport.
  if (done) done(answer);
}

bool NetworkWebServices::cancel(RequestId id) {
  const auto it = pending_.find(id);
  if (it == pending_.end()) return false;
  Pending p = std::move(it->second);
  pending_.erase(it);
  if (p.reply) {
    p.reply->abort();  // its finished finds nothing pending any more
    p.reply->deleteLater();
  }
  WebAnswer a;
  a.outcome = Outcome::Aborted;
  a.detail = QStringLiteral("cancelled");
  if (p.done) p.done(a);
  return true;
}
