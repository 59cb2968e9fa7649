// A scripted authentication server on port 0 that answers one chunk at a time.
#pragma once

#include <QByteArrayList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class FakeAuthServer : public QObject {
 public:
  // reply: what the server answers to the USER line; movieList: chunks sent after MOVIELIST, one per
  // chunk the client has handled (call sendNext from the client's chunkHandled).
  FakeAuthServer(QByteArray reply, QByteArrayList movieList) : reply_(std::move(reply)), chunks_(std::move(movieList)) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (auto* s = server_.nextPendingConnection()) {
        client_ = s;
        ++connections_;
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }
  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
  void setSilent(bool silent) { silent_ = silent; }

  void sendNext() {
    if (!movieListAsked_ || !client_ || chunks_.isEmpty()) return;
    client_->write(chunks_.takeFirst());
    client_->flush();
  }
  void send(const QByteArray& bytes) {
    if (client_) {
      client_->write(bytes);
      client_->flush();
    }
  }

  QByteArrayList lines;  // every line the client sent, without CR LF
  int connections() const { return connections_; }
  bool clientClosed() const { return !client_ || client_->state() != QAbstractSocket::ConnectedState; }

 private:
  void onRead(QTcpSocket* s) {
    pending_ += s->readAll();
    qsizetype end;
    while ((end = pending_.indexOf("\r\n")) >= 0) {
      const QByteArray line = pending_.left(end);
      pending_.remove(0, end + 2);
      lines << line;
      if (silent_) continue;
      if (line.startsWith("USER ")) {
        s->write(reply_);
      } else if (line == "MOVIELIST") {
        movieListAsked_ = true;
        sendNext();
      }
    }
  }

  QTcpServer server_;
  QPointer<QTcpSocket> client_;
  QByteArray reply_;
  QByteArrayList chunks_;
  QByteArray pending_;
  bool movieListAsked_ = false;
  bool silent_ = false;
  int connections_ = 0;
};

// A movie list with every attribute the shell requires; `extra` goes in front of the end marker.
inline QByteArray validMovieList(const QByteArray& error = "0", const QByteArray& extra = {}) {
  return "<movieList error=\"" + error +
         "\" releaseEpg=\"1\" epgGuide=\"http://guide.example/start.aspx?x=1\" iptvListUrl=\"i\" stbUpdate=\"u\""
         " stbResponse=\"r\" urlEnc=\"e\" secureToken=\"0\" serverList=\"s\" secureComm=\"http://ws.example/\""
         " needReset=\"0\" playerVer=\"http://ver.example/version.xml\"" +
         extra + "></movieList>";
}
