// libFuzzer target: a stream feed read for its servers (decrypted when keyed), bitrates and advertising.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

#include "shell/feed/AESDecrypt.h"
#include "shell/feed/AddressKey.h"
#include "shell/feed/AdvertisingSettings.h"
#include "shell/feed/StreamServerList.h"
#include "shell/feed/xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte says whether the session has a secure token, so keyed and plain feeds are both read.
  const QString token = data[0] & 1 ? QStringLiteral("T0K3N") : QStringLiteral("0");
  const QString passphrase = QString::fromLatin1(AddressKey::kDefaultAddressPassphrase);
  const QString doc = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  const StreamServerList list = buildStreamServerList(doc, token, passphrase);
  if (list.streamServers.size() != list.streamBitrates.size()) __builtin_trap();
  if (list.ok()) {
    if (list.max_rvslink != list.streamServers.size() - 1) __builtin_trap();
    if (list.decrypted_url != list.streamServers.first()) __builtin_trap();
    for (const QString& server : list.streamServers) {
      if (!isUsableAddress(server)) __builtin_trap();  // broken text never reaches a player
    }
  }
  const AdvertisingSettings ads = readAdvertisingSettings(doc, token, passphrase);
  if (ads.commercial == AdvertisingSettings::Commercial::Decrypted && !isUsableAddress(ads.commercial_url)) {
    __builtin_trap();
  }
  for (int n = 1; n <= 3; ++n) {
    xml_parser::getTagText(doc, QStringLiteral("title"), n);
    xml_parser::getValueAttribute(doc, QStringLiteral("bitrate"), n);
  }
  xml_parser::getTagBlock(doc, QStringLiteral("rvsServers"));
  xml_parser::countTag(doc, QStringLiteral("server"));
  const DecryptedAddress address = decryptStreamAddress(doc, passphrase);
  if (address.ok() && !isUsableAddress(address.address)) __builtin_trap();
  AESDecrypt(doc, token);
  return 0;
}
