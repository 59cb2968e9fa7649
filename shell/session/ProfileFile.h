// Section/key text files of the Windows profile format ("cookie.Coo"): names compared without case.
#pragma once

#include <QString>

namespace ProfileFile {

// Longest value handed back, as the 256-character buffer of the profile functions always allowed.
constexpr int kMaxValueChars = 255;

// The value of key in section, without surrounding blanks (and quotes); defaultValue when absent.
QString readString(const QString& path, const QString& section, const QString& key, const QString& defaultValue = {});

// Replaces or adds the key, creating the section or the file as needed and keeping every other line.
// Line breaks in value are turned into blanks so a value cannot add lines of its own.
bool writeString(const QString& path, const QString& section, const QString& key, const QString& value);

}  // namespace ProfileFile
