// A one-page HTTP server on port 0: answers every GET with the same body (version document, guide page).
#pragma once

#include <QByteArrayList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class FakeHttpServer : public QObject {
 public:
  // answer false: never answers; delayMs holds every answer back (a slow page, so that waiting shows).
  explicit FakeHttpServer(QByteArray body, bool answer = true, int delayMs = 0, QByteArray contentType = "text/xml")
      : body_(std::move(body)), contentType_(std::move(contentType)), answer_(answer), delayMs_(delayMs) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (auto* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
          QByteArray pending = s->property("pending").toByteArray() + s->readAll();
          s->setProperty("pending", pending);
          if (!pending.contains("\r\n\r\n") || !answer_) return;
          requests_ << pending.left(pending.indexOf("\r\n"));
          s->setProperty("pending", QByteArray());
          const int delay = requests_.size() > 1 && laterDelayMs_ >= 0 ? laterDelayMs_ : delayMs_;
          QTimer::singleShot(delay, s, [this, s] { reply(s); });
        });
      }
    });
  }
  QString url(const QString& path = "/version.xml") const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  // Every answer after the first is held back this long (a page that is slow the second time).
  void holdLaterAnswers(int ms) { laterDelayMs_ = ms; }
  // The first request line, e.g. "GET /version.xml?1.0.25 HTTP/1.1".
  QByteArray requestLine() const { return requests_.value(0); }
  QByteArrayList requests() const { return requests_; }

 private:
  void reply(QTcpSocket* s) {
    s->write("HTTP/1.1 200 OK\r\nContent-Type: " + contentType_ + "\r\nContent-Length: " +
             QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
    s->disconnectFromHost();
  }

  QTcpServer server_;
  QByteArray body_;
  QByteArray contentType_;
  QByteArrayList requests_;
  bool answer_;
  int delayMs_;
  int laterDelayMs_ = -1;
};

inline QByteArray versionDocument(const QByteArray& newer, const QByteArray& required = "no") {
  return "<?xml version=\"1.0\"?>\n<product name=\"Zelto Player\" url=\"http://www.zelto.example/player\">\n"
         "<version id=\"2.0.1\" newer-than-you=\"" + newer + "\" require-update=\"" + required + "\">\n"
         "<modifications>Faster start.\nNew guide.</modifications>\n<url>http://dl.example/p.exe</url>\n"
         "</version></product>\n";
}
