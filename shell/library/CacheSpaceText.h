// The movie cache manager's size texts and its low-space rule.
#pragma once

#include <QString>

#include "winmsg/ViewerContract.h"

namespace CacheSpaceText {

constexpr qint64 kGiB = 1073741824;
constexpr qint64 kMiB = 1048576;

// "1.5GB" for 1,536 MiB, "512.MB" for 512 MiB, "0.MB" for nothing: up to three decimals, trailing
// zeros dropped and the decimal point always kept. A negative size (unknown) shows as nothing.
QString sizeText(qint64 bytes);
// The number part alone, as the "##0.###" pattern writes it.
QString threeDecimals(double value);
// True when the free space, in units of 1,024,000,000 bytes rounded half to even, is below 1: at or
// below the low-space mark the viewer keeps too.
bool isLow(qint64 freeBytes);
QString lowSpaceWarning();

}  // namespace CacheSpaceText
