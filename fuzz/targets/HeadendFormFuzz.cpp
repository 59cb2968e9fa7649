// libFuzzer target: the headend's reading of form bodies and queries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "headend/web/FormFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const headend::FormFields fields = headend::FormFields::parse(body);
  for (const char* name : {"ispID", "username", "password", "medialibraryid", "charge", "userID", "sID", "channelid",
                           "iptvID", "sid", ""}) {
    if (const auto value = fields.get(name); value && value->size() > body.size()) __builtin_trap();
    fields.value(name);
  }
  // Decoding never makes text longer: every escape stands for fewer bytes than it takes.
  if (headend::percentDecode(body).size() > body.size()) __builtin_trap();
  return 0;
}
