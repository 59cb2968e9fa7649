// The movie cache manager's size texts and its low-space rule.
#pragma once

#include <QString>

namespace CacheSpaceText {

constexpr qint64 kGiB = 1073741824;
constexpr qint64 kMiB = 1048576;
// The warning counts space in these "gigabytes" and rounds, so it starts just under half of one.
constexpr double kWarnUnit = 1024000000.0;

// "1.5GB" for 1,536 MiB, "512.MB" for 512 MiB, "0.MB" for nothing: up to three decimals, trailing
// zeros dropped and the decimal point always kept. A negative size (unknown) shows as nothing.
QString sizeText(qint64 bytes);
// The number part alone, as the "##0.###" pattern writes it.
QString threeDecimals(double value);
// True when the free space, in units of 1,024,000,000 bytes rounded to a whole number, is below 1.
bool isLow(qint64 freeBytes);
QString lowSpaceWarning();

}  // namespace CacheSpaceText
