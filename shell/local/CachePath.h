// Where a media named by local playback lies: names without a folder belong to the movie cache.
#pragma once

#include <QString>

namespace CachePath {

// A path without any separator is a file name in the movie cache and gets mediaPath (which ends in
// the separator) in front of it; any other path, and an address, stays as it is. Empty stays empty.
QString complete(const QString& path, const QString& mediaPath);

// True when file lies inside the movie cache folder once "." and ".." are resolved; an address
// ("scheme://...") never does, nor does anything while no cache folder is set.
bool isInCache(const QString& file, const QString& mediaPath);

}  // namespace CachePath
