// The key text of encrypted stream addresses: the pass phrase and the session's secure token.
#pragma once

#include <QString>

#include "shell/session/PlayerProperties.h"

namespace AddressKey {

// The pass phrase providers key their addresses with unless "zelto.ini" names another.
inline constexpr const char* kDefaultAddressPassphrase = PlayerProperties::kDefaultAddressPassphrase;

// "0" is the session's way of saying it has no secure token.
bool hasSecureToken(const QString& secureToken);

// The pass phrase followed by the secure token when there is one.
QString addressKeyText(const QString& passphrase, const QString& secureToken);

}  // namespace AddressKey
