// libFuzzer target: the settings files a user can edit: zelto.ini, the cookie file's profile format
// and the viewer's player.ini.
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/session/ProfileFile.h"
#include "shell/session/PropertyLoader.h"
#include "viewer/app/TimeshiftSettings.h"

namespace {

// The profile reader takes a path: every input is written to the same scratch file, removed at exit.
const QString& scratchFile() {
  static const QString path = [] {
    // Memory-backed where there is such a folder: the file is written once per input.
    char name[] = "/dev/shm/kelvo-fuzz-ini-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd < 0) {
      std::strcpy(name, "/tmp/kelvo-fuzz-ini-XXXXXX");
      fd = ::mkstemp(name);
    }
    if (fd < 0) __builtin_trap();
    ::close(fd);
    static std::string kept = name;
    std::atexit([] { std::remove(kept.c_str()); });
    return QString::fromLocal8Bit(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  PropertyLoader zelto;
  zelto.loadText(bytes);
  if (zelto.count() < 0 || zelto.count() > PropertyLoader::kCapacity) __builtin_trap();
  for (const char* key : {"ZeltoAuthServer.URL", "ZeltoPlayer.path", "ZeltoPlayer.deliveryServer",
                          "ZeltoPlayer.addressPassphrase", "Zeltoplayer.language"}) {
    zelto.getString(QString::fromLatin1(key), QString());
  }
  for (const char* key : {"ZeltoPlayer.deliveryPort", "ZeltoPlayer.playPauseMappedKey", "ZeltoPlayer.stopMappedKey"}) {
    zelto.getInteger(QString::fromLatin1(key), 7);
  }
  splitSettingsLines(QString::fromUtf8(bytes));

  const VidarinCore::TimeshiftSettings timeshift =
      VidarinCore::parseTimeshiftSettings(std::string(reinterpret_cast<const char*>(data), size));
  if (timeshift.limits.memoryBytes > timeshift.limits.bytes || timeshift.limits.bytes <= 0 ||
      timeshift.limits.seconds <= 0) {
    __builtin_trap();  // the store always has room, and no more memory than room
  }

  if (std::FILE* f = std::fopen(scratchFile().toLocal8Bit().constData(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (const char* key : {"USER LOGIN", "DISTRIBUTOR"}) {
      const QString value =
          ProfileFile::readString(scratchFile(), QStringLiteral("KELVO-PLAYER"), QString::fromLatin1(key));
      if (value.size() > ProfileFile::kMaxValueChars) __builtin_trap();
    }
  }
  return 0;
}
