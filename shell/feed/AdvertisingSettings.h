// The advertising values of a stream feed: pre-roll or interval, how many, how often, which stream.
#pragma once

#include <QString>

struct AdvertisingSettings {
  enum class Commercial {
    Plain,         // used as the feed gives it: an "rvs" address, or a text beginning "Error"
    Decrypted,     // the feed's address was encrypted and decrypted to a usable address
    Missing,       // no element: the reader's not-found text, as the feed gave it
    NotDecrypted,  // encrypted, but not decryptable: no address, and no advertisements
  };
  QString ad_preroll;    // "1" pre-roll, "0" interval advertisements; kept as the feed's text
  qint16 ad_number = 0;  // advertisements to show
  qint32 ad_interval = 0;  // seconds between them
  QString commercial_url;
  Commercial commercial = Commercial::Missing;
};

// With a secureToken other than "0" the key text is the pass phrase followed by that token.
AdvertisingSettings readAdvertisingSettings(const QString& doc, const QString& secureToken, const QString& passphrase);

// The decimal number the text starts with (after blanks, with an optional sign and fraction); 0
// when it starts with none.
double leadingNumber(const QString& text);

// Nearest integer, halves to the even neighbour: 2.5 gives 2, 3.5 gives 4.
double roundHalfEven(double value);
