// Host and port of the authentication server from "ZeltoAuthServer.URL": host, host:port or [v6]:port.
#pragma once

#include <QString>

struct AuthServerAddress {
  static constexpr quint16 kDefaultPort = 8080;  // the port the authentication servers have always used

  QString host;
  quint16 port = kDefaultPort;
  bool valid = false;

  // "host", "host:port", "[v6]", "[v6]:port"; a bare IPv6 address (two or more colons) takes the default port.
  static AuthServerAddress parse(const QString& text);
};
