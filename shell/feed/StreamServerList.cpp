// The stream servers of a feed: the list for bitrate switching, else the plain one, decrypted
// when the session has a secure token.
#include "shell/feed/StreamServerList.h"

#include "shell/feed/AESDecrypt.h"
#include "shell/feed/AddressKey.h"
#include "shell/feed/xml_parser.h"

StreamServerList buildStreamServerList(const QString& doc, const QString& secureToken, const QString& passphrase) {
  const QString notFound = QString::fromLatin1(xml_parser::kTagNotFound);
  StreamServerList list;
  QStringList bitrates;
  // The reader always returns at least one entry. When the list is absent, or has no "rvsUrl"
  // element, that entry is the not-found text, which servers.value(0) tests.
  QStringList servers = xml_parser::getStreamServers(doc, QStringLiteral("adaptiveServers"), bitrates);
  list.adaptive_streaming = true;
  if (servers.value(0) == notFound) {
    servers = xml_parser::getStreamServers(doc, QStringLiteral("rvsServers"), bitrates);
    list.adaptive_streaming = false;
  }
  // Neither list gave a server, so the reader's not-found entries are passed on unchanged.
  if (servers.value(0) == notFound) {
    list.outcome = StreamServerList::Outcome::NoServerList;
    list.streamServers = servers;
    list.streamBitrates = bitrates;
    return list;
  }

  if (AddressKey::hasSecureToken(secureToken)) {
    // The key does not depend on whether the guide item's own address was encrypted.
    const QString key = AddressKey::addressKeyText(passphrase, secureToken);
    QStringList decrypted, kept;
    // Each server and its bitrate are kept or dropped in the same step, so entry i of both lists
    // still belongs together.
    for (qsizetype i = 0; i < servers.size(); ++i) {
      const DecryptedAddress d = decryptStreamAddress(servers[i], key);
      if (!d.ok()) {
        ++list.undecrypted;
        continue;
      }
      decrypted.append(d.address);
      kept.append(bitrates.value(i));
    }
    servers = decrypted;
    bitrates = kept;
  } else {
    QStringList usable, kept;
    for (qsizetype i = 0; i < servers.size(); ++i) {
      // Without a token the addresses are used as given. Only those isUsableAddress accepts are
      // kept.
      if (!isUsableAddress(servers[i])) {
        ++list.undecrypted;
        continue;
      }
      usable.append(servers[i]);
      kept.append(bitrates.value(i));
    }
    servers = usable;
    bitrates = kept;
  }
  // Every server was dropped, so both lists stay empty.
  if (servers.isEmpty()) {
    list.outcome = StreamServerList::Outcome::NotDecrypted;
    return list;
  }

  list.outcome = StreamServerList::Outcome::Ready;
  list.streamServers = servers;
  list.streamBitrates = bitrates;
  // For example, three kept servers give a max_rvslink of 2.
  list.max_rvslink = static_cast<int>(servers.size()) - 1;
  list.decrypted_url = servers.first();
  return list;
}
