// A small HTTP server on port 0 for the transport tests: records each request whole (method, path,
// headers, body) and answers as told: a document, an error status, a chunked flood, a trickle or
// nothing at all.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

struct FakeWebReply {
  int status = 200;
  QByteArray body;
  bool chunked = false;  // body in 64 KiB chunks without a length
  bool silent = false;   // reads the request, never answers
  int trickleMs = 0;     // announces a body, then sends one byte every trickleMs, never all of it
  QByteArray location;   // sent as the Location header (a redirect)
};

struct FakeWebRequest {
  QByteArray method;
  QByteArray path;
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
};

class FakeWebService : public QObject {
 public:
  using Reply = FakeWebReply;
  using Request = FakeWebRequest;

  explicit FakeWebService(Reply reply = Reply()) : reply_(std::move(reply)) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        ++connections_;
        connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }

  QString url(const QString& path = QStringLiteral("/")) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  const QList<Request>& requests() const { return requests_; }
  int connections() const { return connections_; }

 private:
  void read(QTcpSocket* s) {
    QByteArray pending = s->property("pending").toByteArray() + s->readAll();
    s->setProperty("pending", pending);
    const qsizetype headEnd = pending.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    Request r;
    const QList<QByteArray> lines = pending.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    r.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) r.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    const qsizetype length = r.headers.value("content-length", "0").toLongLong();
    if (pending.size() < headEnd + 4 + length) return;
    r.body = pending.mid(headEnd + 4, length);
    s->setProperty("pending", QByteArray());
    requests_.append(r);
    answer(s);
  }

  void answer(QTcpSocket* s) {
    if (reply_.silent) return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply_.status) +
                      " Status\r\nContent-Type: text/xml\r\nConnection: close\r\n";
    if (!reply_.location.isEmpty()) head += "Location: " + reply_.location + "\r\n";
    if (reply_.trickleMs > 0) {
      s->write(head + "Content-Length: 100000\r\n\r\n");
      auto* t = new QTimer(s);
      connect(t, &QTimer::timeout, s, [s] { s->write("x"); });
      t->start(reply_.trickleMs);
      return;
    }
    if (reply_.chunked) {
      s->write(head + "Transfer-Encoding: chunked\r\n\r\n");
      for (qsizetype at = 0; at < reply_.body.size(); at += 65536) {
        const QByteArray chunk = reply_.body.mid(at, 65536);
        s->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
      }
      s->write("0\r\n\r\n");
    } else {
      s->write(head + "Content-Length: " + QByteArray::number(reply_.body.size()) + "\r\n\r\n" + reply_.body);
    }
    s->disconnectFromHost();
  }

  QTcpServer server_;
  Reply reply_;
  QList<Request> requests_;
  int connections_ = 0;
};
