// Version client: fetches the version document and picks out the newest version and its address.
#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

class QNetworkAccessManager;

// Reading a result before the check has run (error 2853).
class VersionTrackerError : public std::runtime_error {
 public:
  explicit VersionTrackerError(const QString& property);
  int number() const { return 2853; }
  QString source() const { return QStringLiteral("Brindle Owl Version Tracker Client"); }
  QString description() const { return description_; }

 private:
  QString description_;
};

class VTClient {
 public:
  // A version server that does not answer within this is taken as unreachable.
  static constexpr int kDefaultTimeoutMs = 15000;

  // GETs VersionServerURL + "?" + LocalVersion (certificates checked) and evaluates the answer.
  // Never throws; every failure leaves UpdateExists false.
  void CheckForUpdate(const QString& VersionServerURL, const QString& LocalVersion);
  // The same without waiting: done runs on the UI thread once the results can be read (also after a
  // failure). The request belongs to manager; destroying the manager cancels it without calling done.
  void startCheck(const QString& VersionServerURL, const QString& LocalVersion, QNetworkAccessManager& manager,
                  std::function<void()> done);
  // Evaluates a document already fetched (the second half of CheckForUpdate).
  void evaluate(const QString& document);

  void setTimeoutMs(int ms) { timeoutMs_ = ms; }
  // The address the last check asked for.
  QString requestedURL() const { return requestedURL_; }

  bool UpdateExists() const;
  bool UpdateRequired() const;
  QString LatestVersion() const;
  QString LatestModifications() const;
  QString LatestVersionURL() const;
  QString ProductName() const;
  QString ProductURL() const;
  QString LocalVersion() const;

 private:
  void requireChecked(const char* property) const;

  bool checked_ = false;
  bool updateExists_ = false;
  bool updateRequired_ = false;
  QString latestVersion_, latestModifications_, latestVersionURL_, productName_, productURL_, localVersion_;
  QString requestedURL_;
  int timeoutMs_ = kDefaultTimeoutMs;
};
