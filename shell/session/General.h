// Shared helpers of the shell: duration text, NUL-cut strings and file and folder tests.
#pragma once

#include <QString>

namespace General {

// "1 Hour(s) 30 Minutes) " for 1.5 hours; "0 Second(s)" when nothing is left.
QString durationText(double hours);

// Shortens text to what stands before its first NUL (a fixed-size buffer read from the system).
QString cutAtNul(QString& text);

// True when path names something that exists and is not a folder; false on any error.
bool isFile(const QString& path);
bool folderExists(const QString& path);

// Puts mediaPath in front of name (name then holds the full path) and tells whether it is a file.
bool FileExists(QString& name, const QString& mediaPath);

// Adds the trailing separator when missing and creates the folder with its parents.
bool CreatePath(QString& path);

}  // namespace General
