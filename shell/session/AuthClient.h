// Sign-in over the authentication server's line protocol: credentials, movie list, keep-alive.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringDecoder>
#include <QTcpSocket>

#include "shell/session/CTimeout.h"

class PlayerProperties;
class SessionData;

class AuthClient : public QObject {
  Q_OBJECT
 public:
  enum class State { Idle, Connecting, Authenticating, Retrieving, Checking, SignedIn, Failed };
  Q_ENUM(State)

  // A movie list beyond this is not a movie list: the attempt fails instead of filling memory.
  static constexpr qsizetype kMaxMovieListChars = 16 * 1024 * 1024;
  static constexpr int kConnectionTimeoutSeconds = 40;
  static constexpr int kRetryDelaySeconds = 2;
  static constexpr int kProviderRefusalDelaySeconds = 4;

  AuthClient(PlayerProperties& props, SessionData& buffer, QObject* parent = nullptr);
  ~AuthClient() override;

  // Starts an attempt with the values as typed; they are trimmed here.
  void authUser(const QString& distributor, const QString& user, const QString& pass);
  // Closes the connection (exit); the object stays usable.
  void closeConnection();

  // The guide is loaded and the main window shows: time-outs and refusals no longer return to the login page.
  void setGuideLoaded(bool loaded) { guideLoaded_ = loaded; }
  bool guideLoaded() const { return guideLoaded_; }

  State state() const { return state_; }
  bool connected() const { return authConnection_ && authConnection_->state() != QAbstractSocket::UnconnectedState; }
  CTimeout& authConnectionTimer() { return authConnectionTimer_; }
  CTimeout& loginStatusDelay() { return loginStatusDelay_; }

  // One chunk as it came off the socket; public so that the exchange can be driven chunk by chunk.
  void handleChunk(const QString& chunk);

 signals:
  void stateChanged(AuthClient::State state);
  void statusText(const QString& text);
  // The movie list passed its checks; the main window brings up the guide.
  void movieListAccepted();
  // After the checks, whatever their outcome: the address of the version document.
  void updateCheckRequested(const QString& versionDocumentURL);
  // loginStatusDelay fired after a failure and the guide is not loaded.
  void returnToLogin();
  // Every chunk handled (tests pace their fake servers with it).
  void chunkHandled(const QString& chunk);

 private:
  void setState(State s);
  void onConnected();
  void onReadyRead();
  void fail();
  void dropSocket();
  void onConnectionTimeout();
  void onStatusDelay();
  void movieListComplete();

  PlayerProperties& props_;
  SessionData& buffer_;
  QPointer<QTcpSocket> authConnection_;
  // Keeps a character whose bytes are split over two chunks whole.
  QStringDecoder decoder_{QStringDecoder::Utf8};
  CTimeout authConnectionTimer_{kConnectionTimeoutSeconds};
  CTimeout loginStatusDelay_{kRetryDelaySeconds};
  State state_ = State::Idle;
  bool guideLoaded_ = false;
};
