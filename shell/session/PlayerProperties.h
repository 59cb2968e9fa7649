// The shell's settings and the session's identity; one instance lives in the main window as playerProp.
#pragma once

#include <QList>
#include <QString>

#include "shell/session/DeliveryServerInfo.h"

class PlayerProperties {
 public:
  // Keys of "zelto.ini" (compared exactly: note the lower-case "p" of the language key).
  static constexpr const char* kAuthServerKey = "ZeltoAuthServer.URL";
  static constexpr const char* kRegistrationKey = "ZeltoPlayer.userregistration";
  static constexpr const char* kLostPasswordKey = "ZeltoPlayer.lostpassword";
  static constexpr const char* kLanguageKey = "Zeltoplayer.language";
  static constexpr const char* kPathKey = "ZeltoPlayer.path";
  static constexpr const char* kPlayPauseKey = "ZeltoPlayer.playPauseMappedKey";
  static constexpr const char* kStopKey = "ZeltoPlayer.stopMappedKey";
  static constexpr const char* kRewindKey = "ZeltoPlayer.rewindMappedKey";
  static constexpr const char* kFastForwardKey = "ZeltoPlayer.fastForwardMappedKey";
  // The download server's account; absent keys keep the built-in defaults of DeliveryServerInfo.
  static constexpr const char* kDeliveryHostKey = "ZeltoPlayer.deliveryServer";
  static constexpr const char* kDeliveryAccountKey = "ZeltoPlayer.deliveryAccount";
  static constexpr const char* kDeliveryPasswordKey = "ZeltoPlayer.deliveryPassword";
  static constexpr const char* kDeliveryPortKey = "ZeltoPlayer.deliveryPort";
  // The key text of encrypted stream addresses begins with this pass phrase; a provider that keys
  // its addresses with another one names it in "zelto.ini".
  static constexpr const char* kAddressPassphraseKey = "ZeltoPlayer.addressPassphrase";
  static constexpr const char* kDefaultAddressPassphrase = "Qz7RbTn2WkDpLx9MvHc4JsYe6GaUf3Ni";

  PlayerProperties();

  void load(const QString& path);
  // Writes the server and path lines first and keeps every other line of the file; false on a write error.
  bool Save(const QString& path) const;

  QString authServerURL() const { return authServerURL_; }
  void setAuthServerURL(const QString& v) { authServerURL_ = v; }
  QString userregistration() const { return userregistration_; }
  void setUserregistration(const QString& v) { userregistration_ = v; }
  QString lostpassword() const { return lostpassword_; }
  void setLostpassword(const QString& v) { lostpassword_ = v; }
  QString language() const { return language_; }
  void setLanguage(const QString& v) { language_ = v; }
  QString contentDistributor() const { return contentDistributor_; }
  void setContentDistributor(const QString& v) { contentDistributor_ = v; }
  QString userID() const { return userID_; }
  void setUserID(const QString& v) { userID_ = v; }
  QString userPass() const { return userPass_; }
  void setUserPass(const QString& v) { userPass_ = v; }
  qint16 fastForwardKey() const { return fastForwardKey_; }
  qint16 rewindKey() const { return rewindKey_; }
  qint16 playPauseKey() const { return playPauseKey_; }
  qint16 stopKey() const { return stopKey_; }
  QString stbEpgURL() const { return stbEpgURL_; }
  void setStbEpgURL(const QString& v) { stbEpgURL_ = v; }
  QString epgURL() const { return epgURL_; }
  void setEpgURL(const QString& v) { epgURL_ = v; }
  bool adsEnabled() const { return adsEnabled_; }
  void setAdsEnabled(bool v) { adsEnabled_ = v; }
  QString adsURL() const { return adsURL_; }
  void setAdsURL(const QString& v) { adsURL_ = v; }
  QString addressPassphrase() const { return addressPassphrase_; }
  void setAddressPassphrase(const QString& v) { addressPassphrase_ = v; }
  QString mediaPath() const { return mediaPath_; }
  // A non-empty value always ends in the separator.
  void setMediaPath(const QString& v);

  // The first server added; with none added, the server that "zelto.ini" names (or the defaults).
  DeliveryServerInfo getDeliveryServer() const;
  void addDeliveryServer(const DeliveryServerInfo& server) { servers_.append(server); }

 private:
  QString authServerURL_, userregistration_, lostpassword_, language_;
  QString contentDistributor_, userID_, userPass_;
  qint16 fastForwardKey_ = 70, rewindKey_ = 82, playPauseKey_ = 80, stopKey_ = 83;
  QString stbEpgURL_, epgURL_;
  bool adsEnabled_ = false;
  QString adsURL_;
  QString mediaPath_;
  QString addressPassphrase_ = QString::fromLatin1(kDefaultAddressPassphrase);
  DeliveryServerInfo configuredServer_;
  QList<DeliveryServerInfo> servers_;
};
