// Version client: fetches the version document and picks out the newest version and its address.
#include "shell/session/VTClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

// what() is fixed; the description names the property that was read before any check started.
VersionTrackerError::VersionTrackerError(const QString& property)
    : std::runtime_error("error 2853"),
      description_(QStringLiteral("You must call clsVersionTracker.CheckForUpdate() before clsVersionTracker.") +
                   property + u'.') {}

namespace {

// The pattern is compiled on every call, matching without case and in multiline mode, and only the
// first match is returned.
QRegularExpressionMatch firstMatch(const char* pattern, const QString& text) {
  const QRegularExpression re(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption |
                                                                QRegularExpression::MultilineOption);
  return re.match(text);
}

// Only the exact lowercase "no" is false; every other captured value counts as yes.
bool flag(const QString& v) { return v != QLatin1String("no"); }

}  // namespace

// This is the blocking form. If startCheck finishes at once (a bad URL), done runs before exec and
// quit has no effect yet, so the finished flag keeps the loop from waiting forever.
void VTClient::CheckForUpdate(const QString& VersionServerURL, const QString& LocalVersion) {
  QNetworkAccessManager manager;
  QEventLoop loop;
  bool finished = false;
  startCheck(VersionServerURL, LocalVersion, manager, [&] {
    finished = true;
    loop.quit();
  });
  if (!finished) loop.exec();
}

void VTClient::startCheck(const QString& VersionServerURL, const QString& LocalVersion, QNetworkAccessManager& manager,
                          std::function<void()> done) {
  // checked_ is set at the start, so the getters never throw once a check has begun, even if it
  // fails. updateExists_ is reset, while the other fields keep values from any earlier check.
  checked_ = true;
  updateExists_ = false;
  localVersion_ = LocalVersion;
  requestedURL_ = VersionServerURL + u'?' + LocalVersion;

  const QUrl url(requestedURL_);
  // An empty, invalid or schemeless URL ends the check at once with no update.
  if (VersionServerURL.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
    done();
    return;
  }
  QNetworkRequest request(url);
  // Bounds the silence; the whole request is bounded below. Certificates are checked (Qt's default).
  request.setTransferTimeout(timeoutMs_);
  QNetworkReply* reply = manager.get(request);
  // The guard is a child of the reply and goes with it. After twice the transfer timeout it aborts
  // the reply, which then finishes with an error.
  auto* guard = new QTimer(reply);
  guard->setSingleShot(true);
  QObject::connect(guard, &QTimer::timeout, reply, &QNetworkReply::abort);
  guard->start(timeoutMs_ * 2);
  // done is called on every finish; the body is read only when there was no error.
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, done = std::move(done)] {
    reply->deleteLater();
    // The document is a few hundred bytes; a megabyte is plenty for any sane one.
    if (reply->error() == QNetworkReply::NoError) evaluate(QString::fromUtf8(reply->read(1 << 20)));
    done();
  });
}

void VTClient::evaluate(const QString& text) {
  checked_ = true;
  // The attributes must appear in exactly this order. A tag that does not match leaves its fields
  // as they were.
  const auto product = firstMatch(R"re(<product name="([^"]+)" url="([^"]*)">)re", text);
  if (product.hasMatch()) {
    productName_ = product.captured(1);
    productURL_ = product.captured(2);
  }
  const auto version =
      firstMatch(R"re(<version id="([^"]+)" newer-than-you="([^"]+)" require-update="([^"]+)">)re", text);
  if (version.hasMatch()) {
    updateExists_ = flag(version.captured(2));
    // An update is required only when it exists.
    updateRequired_ = updateExists_ && flag(version.captured(3));
    latestVersion_ = version.captured(1);
  }
  // The lazy match ends at the first closing tag.
  const auto mods = firstMatch(R"re(<modifications>([\S\s]*?)</modifications>)re", text);
  if (mods.hasMatch()) latestModifications_ = mods.captured(1);
  const auto url = firstMatch(R"re(<url>([\S\s]*?)</url>)re", text);
  if (url.hasMatch()) latestVersionURL_ = url.captured(1);
}

// Any getter called before startCheck or CheckForUpdate has run throws.
void VTClient::requireChecked(const char* property) const {
  if (!checked_) throw VersionTrackerError(QString::fromLatin1(property));
}

bool VTClient::UpdateExists() const { requireChecked("UpdateExists"); return updateExists_; }
bool VTClient::UpdateRequired() const { requireChecked("UpdateRequired"); return updateRequired_; }
QString VTClient::LatestVersion() const { requireChecked("LatestVersion"); return latestVersion_; }
QString VTClient::LatestModifications() const { requireChecked("LatestModifications"); return latestModifications_; }
QString VTClient::LatestVersionURL() const { requireChecked("LatestVersionURL"); return latestVersionURL_; }
QString VTClient::ProductName() const { requireChecked("ProductName"); return productName_; }
QString VTClient::ProductURL() const { requireChecked("ProductURL"); return productURL_; }
QString VTClient::LocalVersion() const { requireChecked("LocalVersion"); return localVersion_; }
