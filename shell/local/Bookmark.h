// The ".pos" bookmark beside a title of the movie cache: the position to resume from, in whole seconds.
#pragma once

#include <QString>

#include <optional>

namespace Bookmark {

// The bookmark of a media file: its path followed by ".pos".
QString fileFor(const QString& mediaFile);

// The first line of a bookmark file, trimmed, when it is a number of seconds the player can jump
// to (finite, not negative); nothing when the file is missing, unreadable or holds anything else.
std::optional<QString> readPosition(const QString& bookmarkFile);

// Writes the bookmark of mediaFile anew ("N" and a line end), all or nothing: a reader never sees
// half a file. False when it could not be written.
bool write(const QString& mediaFile, qint64 seconds);

// Deletes the bookmark of mediaFile when there is one; false only when one stays behind.
bool remove(const QString& mediaFile);

}  // namespace Bookmark
