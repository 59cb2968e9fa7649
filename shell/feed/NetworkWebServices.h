// The web services over HTTP and HTTPS: form POSTs that never block, with checked certificates,
// time-outs and a size limit on the answer.
#pragma once

#include <QNetworkAccessManager>
#include <QString>

#include <functional>
#include <map>
#include <optional>

#include "shell/feed/WebServices.h"

class QNetworkReply;
class QTimer;

class NetworkWebServices : public WebServices {
 public:
  // A service that says nothing for this long is taken as gone.
  static constexpr int kDefaultSilenceMs = 15000;
  // Answers are a few KiB; even a slow line delivers one well within this.
  static constexpr int kDefaultTotalMs = 30000;
  // A document of a MiB or more is no feed: whatever sends it is not the provider's service.
  static constexpr qint64 kDefaultAnswerLimit = 1024 * 1024;

  // servicePrefix is asked at every request, since the session (its "secureComm") may change.
  explicit NetworkWebServices(std::function<QString()> servicePrefix);
  ~NetworkWebServices() override;
  NetworkWebServices(const NetworkWebServices&) = delete;
  NetworkWebServices& operator=(const NetworkWebServices&) = delete;

  RequestId postXml(const QString& path, const QByteArray& body, Done done) override;
  bool cancel(RequestId id) override;

  void setTimeouts(int silenceMs, int totalMs);
  void setAnswerLimit(qint64 bytes) { answerLimit_ = bytes; }
  int pendingCount() const { return static_cast<int>(pending_.size()); }

 private:
  struct Pending {
    QNetworkReply* reply = nullptr;
    QTimer* silence = nullptr;
    QTimer* total = nullptr;
    QByteArray body;
    Done done;
    bool certificateErrors = false;
    // Set when the transport itself ends the transfer, so the reply's own error is not the story.
    std::optional<WebAnswer::Outcome> endedAs;
    QString endedDetail;
  };

  void watch(RequestId id, QNetworkReply* reply);
  void readSome(RequestId id);
  void endTransfer(RequestId id, WebAnswer::Outcome outcome, const QString& detail);
  void onFinished(RequestId id);
  WebAnswer answerOf(Pending& p) const;
  void finish(RequestId id, WebAnswer answer);

  std::function<QString()> servicePrefix_;
  QNetworkAccessManager manager_;
  std::map<RequestId, Pending> pending_;
  RequestId nextId_ = 1;
  int silenceMs_ = kDefaultSilenceMs;
  int totalMs_ = kDefaultTotalMs;
  qint64 answerLimit_ = kDefaultAnswerLimit;
};
