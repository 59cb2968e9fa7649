// How one web-service request ended, with what came back.
#pragma once

#include <QByteArray>
#include <QString>

struct WebAnswer {
  enum class Outcome {
    Answered,             // a success status; body holds the document
    BadAddress,           // the service prefix and path make no http or https address
    Unreachable,          // connection refused, host unknown, connection lost
    HttpError,            // the server answered with an error status (status holds it)
    CertificateRejected,  // the secure connection could not be made: the certificate was not trusted
    TimedOut,             // silent too long, or not finished in time
    TooLarge,             // the answer grew past the size limit
    Aborted,              // cancelled by the caller
    Failed,               // any other failure of the exchange
  };
  Outcome outcome = Outcome::Failed;
  int status = 0;      // HTTP status, 0 when none arrived
  QByteArray body;     // the answer's bytes (empty unless Answered)
  QString detail;      // the network layer's own description of a failure, for diagnostics

  bool ok() const { return outcome == Outcome::Answered; }
  // The document as text (UTF-8).
  QString text() const { return QString::fromUtf8(body); }
};

// A sentence for the subscriber: what went wrong and what to do about it.
QString webAnswerMessage(const WebAnswer& answer);
