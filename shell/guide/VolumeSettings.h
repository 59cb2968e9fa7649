// The sound level and mute of the shell, kept between runs in the user's config folder.
#pragma once

#include <QString>

class VolumeSettings {
 public:
  static constexpr int kMaxLevel = 100;
  // Full level plays the stream's sound as it comes.
  static constexpr int kDefaultLevel = kMaxLevel;

  // $XDG_CONFIG_HOME/kelvo/player.ini: the user's own choices, apart from the provider's "zelto.ini".
  static QString defaultPath();

  explicit VolumeSettings(QString path) : path_(std::move(path)) {}

  // Reads the file; a missing file or unreadable values leave the defaults, a level out of range
  // is brought into it.
  void load();
  // Writes both values; false when the file cannot be written (the values stay in use).
  bool save() const;

  int level() const { return level_; }
  void setLevel(int level);
  bool muted() const { return muted_; }
  void setMuted(bool on) { muted_ = on; }
  const QString& path() const { return path_; }

 private:
  QString path_;
  int level_ = kDefaultLevel;
  bool muted_ = false;
};
