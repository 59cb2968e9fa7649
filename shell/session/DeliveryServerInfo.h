// One download server's FTP account, as handed to the download engine.
#pragma once

#include <QString>

class DeliveryServerInfo {
 public:
  // Defaults of the reference setup; "zelto.ini" can name another server (see PlayerProperties).
  static constexpr const char* kDefaultHost = "localhost";
  static constexpr const char* kDefaultAccount = "anonymous";
  // Anonymous FTP asks for an e-mail address as the password; this is not a secret.
  static constexpr const char* kDefaultPassword = "player@zelto.local";
  static constexpr quint16 kDefaultPort = 21;

  DeliveryServerInfo() = default;
  explicit DeliveryServerInfo(QString host) : serverURL_(std::move(host)) {}

  QString serverError() const { return serverError_; }
  void setServerError(const QString& v) { serverError_ = v; }
  QString serverURL() const { return serverURL_; }
  QString accountName() const { return accountName_; }
  void setAccountName(const QString& v) { accountName_ = v; }
  QString Password() const { return password_; }
  void setPassword(const QString& v) { password_ = v; }
  // Unsigned: the ports a system hands out lie mostly above 32767.
  quint16 Port() const { return port_; }
  void setPort(quint16 v) { port_ = v; }

 private:
  QString serverError_;
  QString serverURL_ = QString::fromLatin1(kDefaultHost);
  QString accountName_ = QString::fromLatin1(kDefaultAccount);
  QString password_ = QString::fromLatin1(kDefaultPassword);
  quint16 port_ = kDefaultPort;
};
