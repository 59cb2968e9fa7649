// The stream servers of a feed: the list for bitrate switching, else the plain one, decrypted
// when the session has a secure token.
#pragma once

#include <QString>
#include <QStringList>

struct StreamServerList {
  enum class Outcome {
    Ready,         // streamServers holds at least one address; decrypted_url is the first
    NoServerList,  // neither list, or no server in it: the feed has no stream
    NotDecrypted,  // not one server is a usable address (keyed ones did not decrypt to one)
  };
  Outcome outcome = Outcome::NoServerList;
  // Entry i and its bitrate text (in kbit/s) belong together. With NoServerList both hold the
  // reader's single not-found entry.
  QStringList streamServers;
  QStringList streamBitrates;
  bool adaptive_streaming = false;  // the list came from "adaptiveServers"
  int max_rvslink = 0;              // last index of streamServers
  QString decrypted_url;            // the address to play first
  int undecrypted = 0;              // servers left out because they are (or decrypt to) no usable address

  bool ok() const { return outcome == Outcome::Ready; }
};

// passphrase is the address pass phrase of the settings; with a secureToken other than "0" every
// server is decrypted with the pass phrase followed by that token. A server that is (or decrypts
// to) no usable address is left out together with its bitrate: broken text never reaches a player.
StreamServerList buildStreamServerList(const QString& doc, const QString& secureToken, const QString& passphrase);
