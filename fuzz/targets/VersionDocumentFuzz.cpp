// libFuzzer target: the update check's reading of the version document.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "shell/session/VTClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  VTClient client;
  client.evaluate(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (client.UpdateRequired() && !client.UpdateExists()) __builtin_trap();  // nothing required that is not there
  if (client.UpdateExists() && client.LatestVersion().isEmpty()) __builtin_trap();
  client.LatestModifications();
  client.LatestVersionURL();
  client.ProductName();
  client.ProductURL();
  return 0;
}
