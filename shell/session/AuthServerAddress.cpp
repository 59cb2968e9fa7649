// Host and port of the authentication server from "ZeltoAuthServer.URL": host, host:port or [v6]:port.
#include "shell/session/AuthServerAddress.h"

namespace {

// toUInt fails on empty or non-digit text, so "host:" is invalid. Port 0 and values above 65535
// are refused.
bool parsePort(const QString& text, quint16& port) {
  bool ok = false;
  const uint v = text.toUInt(&ok);
  if (!ok || v == 0 || v > 65535) return false;
  port = quint16(v);
  return true;
}

}  // namespace

AuthServerAddress AuthServerAddress::parse(const QString& raw) {
  AuthServerAddress a;
  const QString text = raw.trimmed();
  if (text.isEmpty()) return a;
  if (text.startsWith(u'[')) {
    const qsizetype close = text.indexOf(u']');
    // Covers a missing ']' (index -1) and "[]" (index 1), which leave no host.
    if (close < 2) return a;
    a.host = text.mid(1, close - 1);
    const QString rest = text.mid(close + 1);
    if (rest.isEmpty()) {
      a.valid = true;
    } else if (rest.startsWith(u':')) {
      a.valid = parsePort(rest.mid(1), a.port);
    }
    return a;
  }
  // A bare IPv6 address has several colons and is taken whole as the host, with the port
  // unchanged.
  if (text.count(u':') == 1) {
    const qsizetype colon = text.indexOf(u':');
    a.host = text.left(colon);
    a.valid = !a.host.isEmpty() && parsePort(text.mid(colon + 1), a.port);
    return a;
  }
  a.host = text;
  a.valid = true;
  return a;
}
