// The arguments a standing-by viewer reads from its standard input: one a line, ended by an empty line.
#pragma once

#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VidarinCore {

// More input than any real set of arguments: a peer writing past it is not the shell.
constexpr std::size_t kMaxStandbyInput = 64 * 1024;

// The arguments of `text` when it holds a complete set (the empty line that ends it included);
// nullopt while it does not, or when it is longer than kMaxStandbyInput.
std::optional<std::vector<std::string>> parseStandbyInput(std::string_view text);

// Reads `fd` until a complete set has come. nullopt at the end of input before that, on a read
// error, past kMaxStandbyInput, or once `stop` is set by a signal handler. SIGTERM, SIGINT and
// SIGHUP must be blocked by the caller: they are let through only while waiting for input, so a
// signal that comes just before the wait is never missed.
std::optional<std::vector<std::string>> readStandbyInput(int fd, const volatile std::sig_atomic_t& stop);

}  // namespace VidarinCore
