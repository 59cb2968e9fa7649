// The shell's own version, as shown on the login page and sent to the guide and the version server.
#pragma once

#include <QString>

namespace ShellVersion {

constexpr int kMajor = KELVO_VERSION_MAJOR;
constexpr int kMinor = KELVO_VERSION_MINOR;
constexpr int kRevision = KELVO_VERSION_PATCH;

// "major.minor.revision", e.g. "1.0.25".
inline QString text() {
  return QStringLiteral("%1.%2.%3").arg(kMajor).arg(kMinor).arg(kRevision);
}

}  // namespace ShellVersion
