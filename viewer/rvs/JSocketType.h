// The events of a TCP socket: failure, data received, connection established.
#pragma once

namespace ZeltoNet {

// Code given to onError when resolving, creating the socket or connecting fails.
constexpr int kConnectFailed = 2;

class JSocketType {
 public:
  virtual ~JSocketType() = default;
  // A socket operation failed: the system's error number, or kConnectFailed.
  virtual void onError(int code) = 0;
  // length bytes have arrived in the socket's receive buffer.
  virtual void onData(int length) = 0;
  virtual void onConnect() = 0;
};

}  // namespace ZeltoNet
