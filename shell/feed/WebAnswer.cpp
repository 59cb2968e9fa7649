// Sentences for the subscriber about a web-service request that did not bring an answer.
#include "shell/feed/WebAnswer.h"

// Answered gives an empty string, since there is nothing to tell the subscriber.
QString webAnswerMessage(const WebAnswer& answer) {
  using O = WebAnswer::Outcome;
  // Every outcome is listed and there is no default, so a compiler that checks enum switches flags
  // an outcome added without a sentence.
  switch (answer.outcome) {
    case O::Answered: return {};
    case O::BadAddress:
      return QStringLiteral("The service address of your provider is not valid. Please sign in again.");
    case O::Unreachable:
      return QStringLiteral("The service could not be reached. Please check your connection and try again.");
    case O::HttpError:
      // answerOf can report HttpError with a status of 0 when no status arrived, which gives
      // "(0)".
      return QStringLiteral("The service reported an error (%1). Please try again later.").arg(answer.status);
    case O::CertificateRejected:
      return QStringLiteral("The service's identity could not be verified, so nothing was sent. "
                            "Please contact your service provider.");
    case O::TimedOut:
      return QStringLiteral("The service did not answer in time. Please try again.");
    case O::TooLarge:
      return QStringLiteral("The service sent an answer that is far too large. Please try again later.");
    case O::Aborted: return QStringLiteral("The request was cancelled.");
    case O::Failed: break;
  }
  // Failed comes here, as would a value outside the enumerators.
  return QStringLiteral("The request to the service failed. Please try again.");
}
