// A message endpoint: the Unix datagram socket behind one window handle, and posting to other handles.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "winmsg/Messages.h"

namespace winmsg {

// A positive 32-bit number, written in decimal on command lines; 0 means "no window".
using Handle = std::uint32_t;

// One posted message; on the wire exactly 24 bytes, three little-endian 64-bit fields.
struct Message {
  MessageId message = 0;
  std::int64_t wParam = 0;
  std::int64_t lParam = 0;
  bool operator==(const Message&) const = default;
};

constexpr std::size_t kWireSize = 24;

void encode(const Message& m, unsigned char out[kWireSize]);
Message decode(const unsigned char in[kWireSize]);

// Folder of every endpoint of this user: $XDG_RUNTIME_DIR/kelvo, else /tmp/kelvo-<uid>; created mode 0700.
std::string endpointDir();
std::string endpointPath(Handle h);

// Posts without blocking. Like PostMessage, a post to a missing or full endpoint fails silently
// (the result says whether the datagram was handed to the kernel).
bool post(Handle to, MessageId message, std::int64_t wParam = 0, std::int64_t lParam = 0);

// Posts a process's last message: once it is handed over, every later post() of this process fails
// quietly, so a message from a thread still running can never arrive after it.
bool postFinal(Handle to, MessageId message, std::int64_t wParam = 0, std::int64_t lParam = 0);

class Endpoint {
 public:
  // Binds a fresh endpoint under a new unique handle; nullptr when no socket can be made.
  static std::unique_ptr<Endpoint> create();
  ~Endpoint();
  Endpoint(const Endpoint&) = delete;
  Endpoint& operator=(const Endpoint&) = delete;

  Handle handle() const { return handle_; }
  // Readable when a datagram waits; for QSocketNotifier or poll() in other loops.
  int fd() const { return fd_; }

  // Next valid message without waiting; datagrams of another size or from another user are dropped.
  std::optional<Message> tryRead();
  // Waits up to timeoutMs (negative: for ever) for the next valid message.
  std::optional<Message> read(int timeoutMs = -1);

 private:
  Endpoint(int fd, Handle h, std::string path) : fd_(fd), handle_(h), path_(std::move(path)) {}
  int fd_;
  Handle handle_;
  std::string path_;
};

}  // namespace winmsg
