// A one-page HTTP server on port 0 for the update check: answers every GET with the same body.
#pragma once

#include <QTcpServer>
#include <QTcpSocket>

class FakeHttpServer : public QObject {
 public:
  explicit FakeHttpServer(QByteArray body, bool answer = true) : body_(std::move(body)), answer_(answer) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (auto* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
          request_ += s->readAll();
          if (!request_.contains("\r\n\r\n") || !answer_) return;
          s->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body_.size()) +
                   "\r\nConnection: close\r\n\r\n" + body_);
          s->disconnectFromHost();
        });
      }
    });
  }
  QString url(const QString& path = "/version.xml") const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  // The request line, e.g. "GET /version.xml?1.0.25 HTTP/1.1".
  QByteArray requestLine() const { return request_.left(request_.indexOf("\r\n")); }

 private:
  QTcpServer server_;
  QByteArray body_;
  QByteArray request_;
  bool answer_;
};

inline QByteArray versionDocument(const QByteArray& newer, const QByteArray& required = "no") {
  return "<?xml version=\"1.0\"?>\n<product name=\"Zelto Player\" url=\"http://www.zelto.example/player\">\n"
         "<version id=\"2.0.1\" newer-than-you=\"" + newer + "\" require-update=\"" + required + "\">\n"
         "<modifications>Faster start.\nNew guide.</modifications>\n<url>http://dl.example/p.exe</url>\n"
         "</version></product>\n";
}
