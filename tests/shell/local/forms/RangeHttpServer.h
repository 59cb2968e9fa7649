// A small HTTP server on port 0 serving one file with byte ranges, as a player seeking in a web stream expects.
#pragma once

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

// Each request gets one answer on its own connection, which is then closed, so a seeking client
// opens a new connection per range.
class RangeHttpServer : public QObject {
 public:
  explicit RangeHttpServer(QByteArray body, QByteArray contentType = "video/mp4")
      : body_(std::move(body)), contentType_(std::move(contentType)) {
    // Port 0 lets the system pick a free port; url() reads the chosen one back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      // Every pending connection is drained, since one signal can stand for several clients.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
          // Partial request bytes are kept in a property on the socket until the blank line ending
          // the headers arrives. Nothing after the headers is read.
          QByteArray pending = s->property("pending").toByteArray() + s->readAll();
          s->setProperty("pending", pending);
          if (!pending.contains("\r\n\r\n")) return;
          s->setProperty("pending", QByteArray());
          answer(s, pending);
        });
      }
    });
  }
  QString url(const QString& path = "/clip.mp4") const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  int requests() const { return requests_; }

 private:
  void answer(QTcpSocket* s, const QByteArray& request) {
    // Every answered request is counted, including those refused with 416.
    ++requests_;
    // The leading CRLF keeps the match to a header line, not the request line. With "bytes=100-"
    // the end stays at the last byte.
    static const QRegularExpression range(QStringLiteral("\r\nRange: bytes=(\\d+)-(\\d*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto m = range.match(QString::fromLatin1(request));
    qint64 from = 0, to = body_.size() - 1;
    QByteArray status = "200 OK";
    QByteArray extra;
    if (m.hasMatch()) {
      from = m.captured(1).toLongLong();
      // An end past the body is clamped. For a 1000-byte body, "bytes=0-1999" serves 0-999.
      if (!m.captured(2).isEmpty()) to = qMin(to, m.captured(2).toLongLong());
      // A start at or past the end is refused. For a 1000-byte body, "bytes=1000-" gives from 1000
      // > to 999.
      if (from > to) {
        s->write("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        s->disconnectFromHost();
        return;
      }
      status = "206 Partial Content";
      extra = "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(to) + "/" +
              QByteArray::number(body_.size()) + "\r\n";
    }
    // Without a Range header, from 0 and to size - 1 send the whole body with 200.
    const QByteArray part = body_.mid(from, to - from + 1);
    s->write("HTTP/1.1 " + status + "\r\nContent-Type: " + contentType_ + "\r\nAccept-Ranges: bytes\r\n" + extra +
             "Content-Length: " + QByteArray::number(part.size()) + "\r\nConnection: close\r\n\r\n" + part);
    s->disconnectFromHost();
  }

  QTcpServer server_;
  QByteArray body_;
  QByteArray contentType_;
  int requests_ = 0;
};
