// Recordings of live channels in the movie cache: their file names, made safe and unique, the
// record the library and the local player use for one, and the ones a folder holds.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "shell/library/MediaInfo.h"

namespace Recordings {

// A recording's video file ends so; the library finds recordings by it.
constexpr const char* kExtension = ".rec.ts";
// The stream type of a recording's record: neither a channel nor an on-demand title.
constexpr const char* kStreamType = "recording";
// A channel name longer than this is cut: the name must fit the file system with room to spare.
constexpr int kMaxChannelChars = 100;
// The longest file name the file systems of a movie cache take, in bytes of the name's encoding.
constexpr int kMaxFileNameBytes = 255;
// What a name holds beside the channel's part, in bytes: " 2026-12-13 20.00", a " (99999)" of
// uniqueName and the extension.
constexpr int kNameSuffixBytes = 17 + 8 + 7;

// "Kelvo News 2026-12-13 20.00": the channel's name made safe for a file name (no separators or
// control characters, no leading dot or blank), then the start's date, hours and minutes. A long
// channel name is cut between two characters so that the whole file name fits kMaxFileNameBytes.
QString baseName(const QString& channel, const QDateTime& start);
// The base name, or "<base> (2)", "(3)"... when a recording of that name is already in the folder.
QString uniqueName(const QString& folder, const QString& base);
// The record of the recording with that name (no extension).
MediaInfo record(const QString& name);
bool isRecording(const MediaInfo& media);
// The recordings in the folder, oldest first.
QList<MediaInfo> inFolder(const QString& folder);

}  // namespace Recordings
