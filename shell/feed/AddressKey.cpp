// The key text of encrypted stream addresses: the pass phrase and the session's secure token.
#include "shell/feed/AddressKey.h"

namespace AddressKey {

bool hasSecureToken(const QString& secureToken) { return secureToken != QLatin1String("0"); }

QString addressKeyText(const QString& passphrase, const QString& secureToken) {
  return hasSecureToken(secureToken) ? passphrase + secureToken : passphrase;
}

}  // namespace AddressKey
