// A WebServices that keeps every request until the test answers it: for the callers of the
// transport (hit report, play flow) without any network.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>

#include "shell/feed/WebServices.h"

class FakeWebServices : public WebServices {
 public:
  struct Posted {
    RequestId id = 0;
    QString path;
    QByteArray body;
  };

  RequestId postXml(const QString& path, const QByteArray& body, Done done) override {
    const RequestId id = next_++;
    posted_.append({id, path, body});
    pending_[id] = std::move(done);
    return id;
  }

  bool cancel(RequestId id) override {
    WebAnswer a;
    a.outcome = WebAnswer::Outcome::Aborted;
    return end(id, a);
  }

  // Ends a pending request with a document, or with a failure.
  bool answer(RequestId id, const QByteArray& body) {
    WebAnswer a;
    a.outcome = WebAnswer::Outcome::Answered;
    a.status = 200;
    a.body = body;
    return end(id, a);
  }
  bool fail(RequestId id, WebAnswer::Outcome outcome, int status = 0) {
    WebAnswer a;
    a.outcome = outcome;
    a.status = status;
    return end(id, a);
  }

  const QList<Posted>& posted() const { return posted_; }
  int pendingCount() const { return static_cast<int>(pending_.size()); }

 private:
  bool end(RequestId id, const WebAnswer& a) {
    const auto it = pending_.find(id);
    if (it == pending_.end()) return false;
    Done done = std::move(it->second);
    pending_.erase(it);
    if (done) done(a);
    return true;
  }

  QList<Posted> posted_;
  std::map<RequestId, Done> pending_;
  RequestId next_ = 1;
};
