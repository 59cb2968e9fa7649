// Web services answered from a script: each request is recorded; its answer is found by path and
// "charge", given at once or held until the test releases it.
#pragma once

#include <QMap>
#include <QTimer>
#include <QUrlQuery>

#include <functional>
#include <vector>

#include "shell/feed/WebServices.h"

class ScriptedWebServices : public WebServices {
 public:
  struct Request {
    QString path;
    QUrlQuery form;
    RequestId id;
  };
  // The key of an answer: the path, plus "?charge=N" for the pay-per-view service.
  static QString keyOf(const QString& path, const QUrlQuery& form) {
    return form.hasQueryItem("charge") ? path + "?charge=" + form.queryItemValue("charge") : path;
  }

  RequestId postXml(const QString& path, const QByteArray& body, Done done) override {
    const RequestId id = ++last_;
    Request r{path, QUrlQuery(QString::fromUtf8(body)), id};
    requests.push_back(r);
    WebAnswer a;
    const QString key = keyOf(path, r.form);
    if (unreachable) {
      a.outcome = WebAnswer::Outcome::Unreachable;
    } else if (answers.contains(key)) {
      a.outcome = WebAnswer::Outcome::Answered;
      a.status = 200;
      a.body = answers.value(key).toUtf8();
    } else {
      a.outcome = WebAnswer::Outcome::HttpError;
      a.status = 404;
    }
    pending.push_back({id, [done, a] { done(a); }, [done] {
                         WebAnswer aborted;
                         aborted.outcome = WebAnswer::Outcome::Aborted;
                         done(aborted);
                       }});
    // Never before postXml returns, as the real transport.
    if (!hold) QTimer::singleShot(0, &context_, [this] { release(); });
    return id;
  }
  bool cancel(RequestId id) override {
    for (auto it = pending.begin(); it != pending.end(); ++it) {
      if (it->id != id) continue;
      auto abort = std::move(it->abort);
      pending.erase(it);
      abort();
      return true;
    }
    return false;
  }
  // Answers every held request, oldest first.
  void release() {
    while (!pending.empty()) {
      auto answer = std::move(pending.front().answer);
      pending.erase(pending.begin());
      answer();
    }
  }
  QStringList keys() const {
    QStringList out;
    for (const auto& r : requests) out << keyOf(r.path, r.form);
    return out;
  }

  QMap<QString, QString> answers;
  std::vector<Request> requests;
  bool hold = false;
  bool unreachable = false;

 private:
  struct Pending {
    RequestId id;
    std::function<void()> answer, abort;
  };
  std::vector<Pending> pending;
  RequestId last_ = 0;
  QObject context_;  // answers due after the test ended are dropped with it
};
