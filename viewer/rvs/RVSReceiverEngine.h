// The viewer's RVS client: connects, opens a channel, reads packets one at a time, sends commands.
//
// Threads: open() and close() on the owner's thread, readPacket() on one reading thread, the
// command senders on one other thread (all commands come from there), onConnect on the socket's
// connect thread. close() (also run by the destructor) waits for the connect thread, so no
// connect attempt ever touches a destroyed engine.
#pragma once

#include <atomic>
#include <functional>

#include "viewer/rvs/JSocket.h"
#include "rvs/RVSPacket.h"

namespace RVSReceiver {

class RVSReceiverEngine : public ZeltoNet::JSocket {
 public:
  enum class State { Idle, Connecting, Streaming };
  using StateCallback = std::function<void(State)>;
  // Runs with a command's new sequence number after it is taken and before a byte of the command
  // leaves, so the caller can be ready for the answer before the server can give it.
  using BeforeSend = std::function<void(int sequence)>;

  static constexpr int kDefaultPort = 7139;  // the RVS port, for addresses that name none
  // 6,000 sleeps of 10 ms: about a minute for a connection that neither succeeds nor fails.
  static constexpr int kConnectWaitLimit = 6000;
  static constexpr int kFieldSize = 50;  // host and path, each with its terminating zero

  RVSReceiverEngine();
  ~RVSReceiverEngine() override;

  // Starts connecting to rvs://host[:port]/path; the sequence number of the open request (0 to 15),
  // or -1 when the scheme is not "rvs". Success or failure shows in readPacket().
  int open(const char* address, int startSeconds);
  // Blocks until `packet` (empty on entry) holds one complete packet: 1, or -1 on any failure.
  virtual int readPacket(ServerCore::RVSPacket& packet);
  // Trick play and seek; each returns its new sequence number, or -1 when not connected (then
  // `beforeSend` is not called) or the send failed. Virtual so a test can stand between the
  // controller and the wire.
  virtual int sendFastForward(std::uint8_t speed, double positionSeconds, const BeforeSend& beforeSend = {});
  virtual int sendRewind(std::uint8_t speed, double positionSeconds, const BeforeSend& beforeSend = {});
  virtual int sendSeek(double positionSeconds, const BeforeSend& beforeSend = {});
  // Makes a readPacket() that waits (for the connection or for data) return -1 now, and every later
  // one too, from any thread; nothing is freed, so the reading thread can still be running.
  // close() afterwards, once that thread has been joined, ends the connection.
  void interrupt();
  // Ends the connection (waiting for a connect attempt still running) and restores every initial value.
  void close();

  State state() const { return state_; }
  // Called on every state change, on the thread that makes it (the connect thread for Streaming).
  void setStateCallback(StateCallback callback) { stateCallback_ = std::move(callback); }
  int sequence() const { return sequence_; }
  const char* hostName() const { return host_; }
  const char* path() const { return path_; }
  int serverPort() const { return port_; }
  bool hasError() const { return error_; }
  void setConnectWaitLimit(int sleeps) { connectWaitLimit_ = sleeps; }

  void onError(int code) override;
  void onConnect() override;

 protected:
  // The engine reads the socket itself in readPacket(); the socket's receive thread has nothing to do.
  void receiveLoop() override {}

 private:
  int nextSequence();
  void setState(State state);
  int sendCommand(int code, const std::function<void(ServerCore::RVSValueList&)>& addValues,
                  const BeforeSend& beforeSend);
  int feed(ServerCore::RVSPacket& packet, int offset, int length);

  char host_[kFieldSize] = {};
  char path_[kFieldSize] = {};
  int port_ = kDefaultPort;
  std::atomic<int> sequence_{0};
  int connectWaitLimit_ = kConnectWaitLimit;
  int leftoverLength_ = 0;
  int leftoverOffset_ = 0;
  std::atomic<bool> error_{false};
  std::atomic<bool> interrupted_{false};
  // Cleared when a receive fails: the socket's own connected flag belongs to the socket.
  std::atomic<bool> receiving_{false};
  int startSeconds_ = 0;
  std::atomic<State> state_{State::Idle};
  StateCallback stateCallback_;
};

}  // namespace RVSReceiver
