// The running download's progress as the guide shows it beside its bar: share, size, rate, time left.
#pragma once

#include <QString>

// "29%  ·  2.1 of 7.3 MB  ·  128 KB/s  ·  0:41 left". A rate of 0 or less (not measured yet)
// leaves out the rate and the time left; a size of 0 or less (unknown) shows only what has come.
QString downloadProgressText(qint64 bytes, qint64 size, double bytesPerSecond);

// Bytes as a subscriber reads them: "640 KB", "7.3 MB", "1.2 GB".
QString downloadSizeText(qint64 bytes);
