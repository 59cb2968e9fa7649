// Sign-in over the authentication server's line protocol: credentials, movie list, keep-alive.
#include "shell/session/AuthClient.h"

#include "shell/session/AuthServerAddress.h"
#include "shell/session/General.h"
#include "shell/session/MovieListCheck.h"
#include "shell/session/PlayerProperties.h"
#include "shell/session/SessionData.h"
#include "shell/session/ShellVersion.h"

namespace {

// Completion is tested on each arriving chunk rather than on the whole buffer, so the list counts
// as complete only when a chunk ends with this whole tag.
const QString kEndOfMovieList = QStringLiteral("</movieList>");
const QString kCommunicationError = QStringLiteral("Communication Error.  Please Try to Login Again...");

// Replies of the server and the status line each one shows (empty: none).
struct Reply {
  const char* token;
  const char* status;
};
// Each token is compared with a whole chunk. A match shows its status, unless the status is empty
// as for CM_PING, and is never added to the buffer.
const Reply kReplies[] = {
    {"RPL_ACCEPTED", "Retrieving Information from Server..."},
    {"ERR_INVALID_PASS", "Invalid Password..."},
    {"ERR_MULTI_LOGIN", "Duplicated Logins Detected..."},
    {"ERR_INVALID_USER_OR_CONTENT_DISTRIBUTOR", "User ID Does Not Exist..."},
    {"ERR_INVALIDID", "Communication Error.  Please Try to Login Again..."},
    {"ERR_INCOMPLETEINFO", "Insufficient Information Provided..."},
    {"ERROR_GETTING_DATA", "Communication Error.  Please Try to Login Again..."},
    {"CM_PING", ""},
};

}  // namespace

AuthClient::AuthClient(PlayerProperties& props, SessionData& buffer, QObject* parent)
    : QObject(parent), props_(props), buffer_(buffer) {
  connect(&authConnectionTimer_, &CTimeout::TimeOut, this, &AuthClient::onConnectionTimeout);
  connect(&loginStatusDelay_, &CTimeout::TimeOut, this, &AuthClient::onStatusDelay);
}

AuthClient::~AuthClient() {
  if (authConnection_) {
    // Shut down both directions before the socket goes, so the server sees an orderly end.
    authConnection_->disconnect(this);
    authConnection_->disconnectFromHost();
    authConnection_->abort();
    delete authConnection_;
  }
}

void AuthClient::setState(State s) {
  if (state_ == s) return;
  state_ = s;
  emit stateChanged(s);
}

// An empty distributor keeps the one already stored, while user and password are always
// overwritten.
void AuthClient::authUser(const QString& distributor, const QString& user, const QString& pass) {
  emit statusText(QStringLiteral("Connecting to Server..."));
  props_.setUserID(user.trimmed());
  props_.setUserPass(pass.trimmed());
  const QString provider = distributor.trimmed();
  if (!provider.isEmpty()) props_.setContentDistributor(provider);

  // Left-overs of an earlier, interrupted attempt must not answer this attempt's lookups.
  buffer_.clear();
  // A fresh decoder, so bytes of a character left pending by an earlier socket cannot prefix this
  // attempt's first chunk.
  decoder_ = QStringDecoder(QStringDecoder::Utf8);
  dropSocket();
  // A return to the login page still pending from an earlier failure must not cut into this
  // attempt.
  loginStatusDelay_.StopTimer();
  auto* socket = new QTcpSocket(this);
  authConnection_ = socket;
  // Signals from a socket that has since been replaced are ignored.
  connect(socket, &QTcpSocket::connected, this, [this, socket] {
    if (socket == authConnection_) onConnected();
  });
  connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
    if (socket == authConnection_) onReadyRead();
  });
  setState(State::Connecting);
  authConnectionTimer_.StartTimer();

  // A failing or silent connection ends by the time-out, as it always has.
  const AuthServerAddress address = AuthServerAddress::parse(props_.authServerURL());
  // With an address that does not parse, no connection is tried at all.
  if (address.valid) socket->connectToHost(address.host, address.port);
}

void AuthClient::onConnected() {
  // Every sign of life restarts the 40-second window.
  authConnectionTimer_.Reset();
  emit statusText(QStringLiteral("Authenticating User..."));
  setState(State::Authenticating);
  // One line, "USER distributor user password", ended by CR LF.
  const QString line = "USER " + props_.contentDistributor() + " " + props_.userID() + " " + props_.userPass() + "\r\n";
  authConnection_->write(line.toUtf8());
}

void AuthClient::onReadyRead() {
  if (!authConnection_) return;
  authConnectionTimer_.Reset();
  // With nothing to read, an empty chunk is still handed on, so chunkHandled fires, and it adds
  // nothing to the buffer.
  const qint64 available = authConnection_->bytesAvailable();
  QString chunk;
  if (available > 0) {
    const QByteArray bytes = authConnection_->readAll();
    // Bytes reported but none read count as ERROR_GETTING_DATA. It starts with "ERR", so the
    // attempt fails and shows the communication error.
    chunk = bytes.isEmpty() ? QStringLiteral("ERROR_GETTING_DATA") : decoder_.decode(bytes);
  }
  handleChunk(chunk);
}

void AuthClient::handleChunk(const QString& chunk) {
  // The failure comes first, dropping the socket and starting the retry delay. A matching entry in
  // the table then shows its status.
  if (!chunk.isEmpty() && chunk.startsWith(QLatin1String("ERR"))) fail();

  for (const Reply& r : kReplies) {
    if (chunk != QLatin1String(r.token)) continue;
    if (*r.status) emit statusText(QString::fromLatin1(r.status));
    // After a failure the socket is gone, so nothing is written to a dropped connection.
    if (chunk == QLatin1String("RPL_ACCEPTED") && authConnection_) {
      setState(State::Retrieving);
      authConnection_->write("MOVIELIST\r\n");
    }
    emit chunkHandled(chunk);
    return;
  }

  buffer_.append(chunk);
  // The limit is 16 × 1024 × 1024 = 16,777,216 characters. The failure and its status come only
  // while a socket remains, so a later oversized chunk just clears the buffer.
  if (buffer_.size() > kMaxMovieListChars) {
    buffer_.clear();
    if (authConnection_) {
      authConnectionTimer_.StopTimer();
      fail();
      emit statusText(kCommunicationError);
    }
  } else if (chunk.endsWith(kEndOfMovieList)) {
    movieListComplete();
  }
  emit chunkHandled(chunk);
}

void AuthClient::movieListComplete() {
  authConnectionTimer_.StopTimer();
  setState(State::Checking);
  // The cache folder is made before any check, also for a list that is then refused.
  QString folder = props_.mediaPath();
  General::CreatePath(folder);

  // Refused lists fail with their own status texts. A provider refusal waits 4 s instead of 2
  // before the login page returns.
  const MovieListVerdict verdict = checkMovieList(buffer_);
  if (verdict.accepted) {
    props_.setStbEpgURL(
        buildStbEpgURL(buffer_.getXMLAttributes("epgGuide"), props_.userID(), ShellVersion::kMajor, ShellVersion::kMinor));
    setState(State::SignedIn);
    emit movieListAccepted();
  } else {
    if (verdict.providerRefusal) loginStatusDelay_.setTimeOutValue(kProviderRefusalDelaySeconds);
    fail();
    for (const QString& text : verdict.statusTexts) emit statusText(text);
    buffer_.clear();
  }
  // After a refusal the buffer has already been cleared, so the lookup runs on an empty buffer.
  emit updateCheckRequested(buffer_.getXMLAttributes("playerVer"));
}

void AuthClient::fail() {
  dropSocket();
  loginStatusDelay_.StartTimer();
  // Once the guide is loaded, the delay still runs, but neither this nor onStatusDelay leaves the
  // main window.
  if (!guideLoaded_) setState(State::Failed);
}

void AuthClient::dropSocket() {
  if (!authConnection_) return;
  // Cleared before anything else, so any handler reached from here sees no connection. The socket
  // is deleted later because this may run inside one of its own signals.
  QTcpSocket* socket = authConnection_;
  authConnection_ = nullptr;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

void AuthClient::closeConnection() {
  // close, unlike abort, writes out pending data before disconnecting.
  if (authConnection_) authConnection_->close();
}

void AuthClient::onConnectionTimeout() {
  authConnectionTimer_.StopTimer();
  if (guideLoaded_) return;
  if (!authConnection_) return;
  dropSocket();
  loginStatusDelay_.StartTimer();
  setState(State::Failed);
  emit statusText(QStringLiteral("Connection to Server Failed..."));
}

void AuthClient::onStatusDelay() {
  loginStatusDelay_.StopTimer();
  if (guideLoaded_) return;
  setState(State::Idle);
  emit returnToLogin();
}
