// Splits a stream address such as rvs://host:port/path (host may be a bracketed IPv6 literal).
#pragma once

#include <cstddef>

namespace ZeltoNet {

// Fills the caller's zero-terminated fields; text that does not fit is cut, never overflows.
// port is the number of the leading digits of the port text, 0 when it has none, -1 when there is
// no port text. Returns 0, or -1 when "//" does not follow the scheme or a bracketed host is
// followed by anything but ':', '/' or the end.
int parseAddress(const char* address, char* scheme, std::size_t schemeSize, char* host, std::size_t hostSize,
                 int* port, char* path, std::size_t pathSize);

}  // namespace ZeltoNet
