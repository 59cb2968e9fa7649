// Reader of "zelto.ini": up to 20 key=value pairs, first occurrence wins, keys compared exactly.
#pragma once

#include <QString>
#include <QStringList>

class PropertyLoader {
 public:
  static constexpr int kCapacity = 20;  // later pairs of the file are not read

  // False when the file cannot be opened or read; the slots then stay empty.
  bool loadFile(const QString& fileName);
  // Reads pairs from text already in memory (the file's bytes, UTF-8).
  void loadText(const QByteArray& bytes);

  QString getString(const QString& key, const QString& defaultValue) const;
  // The value as a signed 16-bit integer (fractions round half to even); default when it does not convert.
  qint16 getInteger(const QString& key, qint16 defaultValue) const;

  int count() const { return count_; }

 private:
  QString keys_[kCapacity];
  QString values_[kCapacity];
  int count_ = 0;
};

// Splits text into lines ended by CR, LF or CR LF (shared by the settings writer).
QStringList splitSettingsLines(const QString& text);
// Strips leading and trailing blanks only; tabs stay.
QString trimBlanks(const QString& s);
