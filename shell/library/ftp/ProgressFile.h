// The ".ini" progress file beside a download: the bytes of the video held so far, so that an
// interrupted download resumes where it stopped.
#pragma once

#include <QString>
#include <optional>

namespace ProgressFile {

// The progress file of the video at videoPath.
QString pathFor(const QString& videoPath);

// The count on the file's first line (blanks trimmed); nothing when the file is missing, unreadable
// or its first line is not a whole number of bytes.
std::optional<qint64> read(const QString& progressPath);

// Rewrites the file with bytes in decimal followed by two line ends. The text goes to a temporary
// file first and is renamed over the old one, so a reader (or a later resume) never finds a
// half-written count. False when it could not be written; the old file then stays.
bool write(const QString& progressPath, qint64 bytes);

}  // namespace ProgressFile
