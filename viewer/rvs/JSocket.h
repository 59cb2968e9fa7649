// A TCP client socket (IPv4 or IPv6) with a connect thread, an optional receive thread that reports
// through virtual operations, whole-block sending and an orderly close.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "viewer/rvs/JSocketType.h"
#include "viewer/toolkit/CriticalSection.h"
#include "viewer/toolkit/JThread.h"

struct addrinfo;

namespace ZeltoNet {

class JSocket : public JSocketType {
 public:
  static constexpr int kDefaultBufferSize = 8192;

  // Client mode: start() resolves host and port and connects.
  JSocket();
  explicit JSocket(int bufferSize);
  // Wraps a socket that is already connected (taken over, closed by this object); start() begins
  // receiving on it.
  struct Connected {
    int fd;
  };
  explicit JSocket(Connected socket);
  // Closes; waits for this object's own threads unless called on one of them. A subclass that
  // overrides the events must call close() in its own destructor, before its part is gone.
  ~JSocket() override;
  JSocket(const JSocket&) = delete;
  JSocket& operator=(const JSocket&) = delete;

  void setHost(const char* host) { host_ = host ? host : ""; }
  const char* host() const { return host_.c_str(); }
  void setPort(int port) { port_ = port; }
  int port() const { return port_; }

  // Client mode: resolve now, then connect on the connect thread (failures arrive as
  // onError(kConnectFailed)). Wrapped socket: start receiving. Does nothing while a connection or
  // a connect attempt is already in progress.
  void start();
  // Sends the whole block; the number of bytes (== length), or -1.
  int sendAll(const void* bytes, int length);
  // Sends a zero-terminated text without its zero in one send call; bytes sent, or -1.
  int sendText(const char* text);
  // Ends the connection and any connect attempt; the socket may be started again afterwards.
  void close();
  // Makes a receive blocked on the connection and a connect attempt return at once, from any
  // thread; the descriptor stays open (and its number unused by anyone else) until close().
  void wake();

  bool isConnected() const { return connected_; }
  int lastError() const { return lastError_; }
  char* receiveBuffer() { return buffer_.data(); }
  int bufferSize() const { return static_cast<int>(buffer_.size()); }
  void setListener(JSocketType* listener) { listener_ = listener; }
  void setQuiet(bool quiet) { quiet_ = quiet; }
  bool isQuiet() const { return quiet_; }

  // Defaults: remember the code and forward to the listener (onError only when not quiet).
  void onError(int code) override;
  void onData(int length) override;
  void onConnect() override;

 protected:
  // The receive thread's body: reads into the receive buffer and calls onData until the connection
  // ends. A subclass that reads the socket itself overrides it with one that returns at once.
  virtual void receiveLoop();
  // The system socket, or -1; for subclasses that read it themselves.
  int socketHandle() const { return fd_; }

 private:
  class Receiver : public ZeltoThread::Runnable {
   public:
    explicit Receiver(JSocket& owner) : owner_(owner) {}
    void run() override;

   private:
    JSocket& owner_;
  };

  int resolve();
  void connectThreadBody(int fd, int wakeFd, const addrinfo* address);
  void startReceiving();
  void freeAddresses();

  JSocketType* listener_ = nullptr;
  std::atomic<int> fd_{-1};
  std::atomic<bool> connected_{false};
  std::vector<char> buffer_;
  int port_ = 0;
  std::string host_;
  std::atomic<bool> quiet_{false};
  Receiver receiver_{*this};
  std::unique_ptr<ZeltoThread::JThread> receiveThread_;
  std::atomic<std::thread::id> receiveThreadId_{};
  std::thread connectThread_;
  std::atomic<bool> connecting_{false};
  int connectWakeFd_ = -1;  // eventfd that cuts a connect attempt short on close()
  bool closing_ = false;    // guarded by lock_: a close() is under way, do not start receiving
  ZeltoThread::CriticalSection lock_;
  bool clientMode_;
  addrinfo* addresses_ = nullptr;
  addrinfo* chosen_ = nullptr;
  std::atomic<int> lastError_{0};
};

}  // namespace ZeltoNet
