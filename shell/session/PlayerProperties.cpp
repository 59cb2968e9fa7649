// The shell's settings and the session's identity; one instance lives in the main window as playerProp.
#include "shell/session/PlayerProperties.h"

#include <QFile>
#include <QSaveFile>

#include "shell/session/PropertyLoader.h"
#include "shell/session/ShellPaths.h"

// Goes through setMediaPath so that the default path also gets its trailing separator.
PlayerProperties::PlayerProperties() { setMediaPath(ShellPaths::defaultMediaPath()); }

void PlayerProperties::setMediaPath(const QString& v) {
  mediaPath_ = v;
  if (!mediaPath_.isEmpty() && !mediaPath_.endsWith(u'/')) mediaPath_ += u'/';
}

void PlayerProperties::load(const QString& path) {
  PropertyLoader loader;
  loader.loadFile(path);  // a missing file leaves every property at its default
  // Each key absent from the file resets its property to the default given here, not to the value
  // held before the call.
  authServerURL_ = loader.getString(kAuthServerKey, {});
  userregistration_ = loader.getString(kRegistrationKey, {});
  lostpassword_ = loader.getString(kLostPasswordKey, {});
  language_ = loader.getString(kLanguageKey, {});
  setMediaPath(loader.getString(kPathKey, ShellPaths::defaultMediaPath()));
  playPauseKey_ = loader.getInteger(kPlayPauseKey, 80);
  stopKey_ = loader.getInteger(kStopKey, 83);
  rewindKey_ = loader.getInteger(kRewindKey, 82);
  fastForwardKey_ = loader.getInteger(kFastForwardKey, 70);
  addressPassphrase_ = loader.getString(kAddressPassphraseKey, QString::fromLatin1(kDefaultAddressPassphrase));

  DeliveryServerInfo server(loader.getString(kDeliveryHostKey, DeliveryServerInfo::kDefaultHost));
  server.setAccountName(loader.getString(kDeliveryAccountKey, DeliveryServerInfo::kDefaultAccount));
  server.setPassword(loader.getString(kDeliveryPasswordKey, DeliveryServerInfo::kDefaultPassword));
  bool portOk = false;
  // Anything other than a whole number from 1 to 65535 falls back to port 21: " 2121 " gives 2121,
  // while "0", "70000" or "ftp" give 21.
  const uint port = loader.getString(kDeliveryPortKey, QString()).trimmed().toUInt(&portOk);
  server.setPort(portOk && port > 0 && port <= 65535 ? quint16(port) : DeliveryServerInfo::kDefaultPort);
  // Only the configured fallback changes; servers added through addDeliveryServer stay and still
  // come first in getDeliveryServer.
  configuredServer_ = server;
}

DeliveryServerInfo PlayerProperties::getDeliveryServer() const {
  return servers_.isEmpty() ? configuredServer_ : servers_.first();
}

bool PlayerProperties::Save(const QString& path) const {
  QByteArray old;
  {
    QFile f(path);
    // A missing or unreadable file leaves old empty, so only the two leading lines are written.
    if (f.open(QIODevice::ReadOnly)) old = f.readAll();
  }
  const QString serverPrefix = QString::fromLatin1(kAuthServerKey) + u'=';
  const QString pathPrefix = QString::fromLatin1(kPathKey) + u'=';
  QString out = serverPrefix + authServerURL_ + "\r\n" + pathPrefix + mediaPath_ + "\r\n";
  for (const QString& line : splitSettingsLines(QString::fromUtf8(old))) {
    const QString t = trimBlanks(line);
    // Old server and path lines are dropped so the new values are not repeated; every other line
    // keeps its order and gets a CRLF ending.
    if (t.startsWith(serverPrefix) || t.startsWith(pathPrefix)) continue;
    out += line + "\r\n";
  }
  // Written whole or not at all: a failed write must not cost the user the other settings.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(out.toUtf8());
  // The original file stays as it was until commit, and commit reports false if the write failed.
  return f.commit();
}
