// RVS receiver: open request on connect, in-place parsing of one reused receive buffer, commands.
#include "viewer/rvs/RVSReceiverEngine.h"

#include <strings.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "viewer/rvs/AddressParser.h"
#include "viewer/rvs/RVSSocketSink.h"

namespace RVSReceiver {

using ServerCore::RVSPacket;
using ServerCore::RVSPacketC;
using ServerCore::RVSValueList;

namespace {
// This is the size of the scheme buffer given to parseAddress.
constexpr int kSchemeSize = 10;  // "rvs" and room for any other scheme the parser must reject
constexpr auto kConnectPoll = std::chrono::milliseconds(10);  // how often readPacket looks at a connect
}  // namespace

RVSReceiverEngine::RVSReceiverEngine() : JSocket(kDefaultBufferSize) {}

RVSReceiverEngine::~RVSReceiverEngine() { close(); }

void RVSReceiverEngine::setState(State state) {
  // exchange returns the old state, so the callback runs only on a real change. Setting Streaming
  // twice reports once.
  if (state_.exchange(state) != state && stateCallback_) {
    stateCallback_(state);
  }
}

int RVSReceiverEngine::nextSequence() {
  // Sequence numbers cycle through 0 to 15: after 15, (15 + 1) % 16 gives 0. Right after close(),
  // the first number is 1.
  const int next = (sequence_ + 1) % 16;
  sequence_ = next;
  return next;
}

int RVSReceiverEngine::open(const char* address, int startSeconds) {
  startSeconds_ = startSeconds;
  char scheme[kSchemeSize];
  int port = -1;
  // The comparison ignores case and covers the first 3 characters. On rejection, no connection is
  // started and the state stays as it was.
  if (address == nullptr ||
      ZeltoNet::parseAddress(address, scheme, sizeof scheme, host_, sizeof host_, &port, path_, sizeof path_) != 0 ||
      strncasecmp(scheme, "rvs", 3) != 0) {
    return -1;
  }
  // The parser leaves port at -1 when the address names none.
  port_ = port == -1 ? kDefaultPort : port;
  setHost(host_);
  setPort(port_);
  // The number is taken before connecting, so onConnect on the connect thread puts this same
  // number into the open request.
  const int sequence = nextSequence();
  setState(State::Connecting);
  // start() does not wait for the connection. The outcome reaches readPacket through state_ and
  // error_.
  start();
  return sequence;
}

void RVSReceiverEngine::onError(int code) {
  // error_ is set before the base forwards the code, so a readPacket waiting for the connection
  // stops at its next poll.
  error_ = true;
  JSocket::onError(code);
}

void RVSReceiverEngine::onConnect() {
  RVSPacket request;
  request.setSequence(sequence_);
  auto command = std::make_unique<RVSPacketC>();
  command->setSequence(sequence_);
  command->setCode(RVSPacketC::kOpen);
  command->values().addText(path_);
  // The start position is added only when it is nonzero, and it is sent as a double.
  if (startSeconds_ != 0) {
    command->values().addDouble(startSeconds_);
  }
  request.setCommand(std::move(command));
  ServerCore::RVSSocketSink sink(*this);
  request.write(sink);  // a failed send has already set the error flag through onError
  // sendCommand refuses until this flag is set, so no command can leave before the open request.
  receiving_ = true;
  std::memset(receiveBuffer(), 0, static_cast<std::size_t>(bufferSize()));
  // Streaming is set last; it releases readPacket from its connect wait.
  setState(State::Streaming);
}

int RVSReceiverEngine::feed(RVSPacket& packet, int offset, int length) {
  return packet.parse(reinterpret_cast<const std::uint8_t*>(receiveBuffer()) + offset, length);
}

int RVSReceiverEngine::readPacket(RVSPacket& packet) {
  // Once an error is recorded, every call fails until close() clears the flag.
  if (error_) {
    return -1;
  }
  // A failed connect ends the wait at once: the engine never retries, so waiting serves nothing.
  for (int passes = 0; state_ == State::Connecting; ++passes) {
    // The wait ends early on an error or an interrupt. Otherwise it ends after connectWaitLimit_
    // polls of kConnectPoll each.
    if (passes >= connectWaitLimit_ || error_ || interrupted_) {
      return -1;
    }
    std::this_thread::sleep_for(kConnectPoll);
  }
  for (;;) {
    // Checked on each pass, so close() (state Idle) or interrupt() ends a read between receives.
    if (state_ != State::Streaming || interrupted_) {
      return -1;
    }
    // Bytes left from an earlier recv belong to the next packet and must be parsed before recv
    // overwrites the buffer. For example, 100 bytes received with 60 used leave offset 60 and
    // length 40.
    if (leftoverLength_ > 0) {
      const int used = feed(packet, leftoverOffset_, leftoverLength_);
      if (used < 0) {
        return -1;
      }
      leftoverLength_ -= used;
      leftoverOffset_ += used;
    } else {
      ssize_t received;
      do {
        // recv is retried when a signal interrupts it.
        received = ::recv(socketHandle(), receiveBuffer(), static_cast<std::size_t>(bufferSize()), 0);
      } while (received < 0 && errno == EINTR);
      // A return of 0 means the peer closed the connection; that ends the read without calling
      // onError.
      if (received <= 0) {
        if (received < 0) {
          onError(errno);
        }
        receiving_ = false;
        return -1;
      }
      // Each recv fills the buffer from offset 0, which is safe only because no leftover bytes
      // remain at this point.
      const int used = feed(packet, 0, static_cast<int>(received));
      if (used < 0) {
        return -1;
      }
      leftoverOffset_ = used;
      leftoverLength_ = static_cast<int>(received) - used;
    }
    // A packet may span several receives, so the loop goes on until parse reports it complete.
    if (packet.isComplete()) {
      return 1;
    }
  }
}

int RVSReceiverEngine::sendCommand(int code, const std::function<void(RVSValueList&)>& addValues,
                                   const BeforeSend& beforeSend) {
  if (!isConnected() || !receiving_) {
    return -1;
  }
  const int sequence = nextSequence();
  if (beforeSend) {
    // beforeSend runs after the number is taken and before anything is written, as BeforeSend
    // requires.
    beforeSend(sequence);
  }
  RVSPacket packet;  // its own sequence stays unset: the header carries 0
  auto command = std::make_unique<RVSPacketC>();
  command->setSequence(sequence);
  command->setCode(code);
  // The caller's function fills the command's value list before the packet is written.
  addValues(command->values());
  packet.setCommand(std::move(command));
  ServerCore::RVSSocketSink sink(*this);
  // A failed send gives -1, even though the sequence number has already been used up.
  return packet.write(sink) < 0 ? -1 : sequence;
}

int RVSReceiverEngine::sendFastForward(std::uint8_t speed, double positionSeconds, const BeforeSend& beforeSend) {
  return sendCommand(
      RVSPacketC::kFastForward,
      [&](RVSValueList& values) {
        // Fast forward and rewind have the same value layout, speed then position. Only the
        // command code differs.
        values.addByte16(speed);
        values.addDouble(positionSeconds);
      },
      beforeSend);
}

int RVSReceiverEngine::sendRewind(std::uint8_t speed, double positionSeconds, const BeforeSend& beforeSend) {
  return sendCommand(
      RVSPacketC::kRewind,
      [&](RVSValueList& values) {
        values.addByte16(speed);
        values.addDouble(positionSeconds);
      },
      beforeSend);
}

int RVSReceiverEngine::sendSeek(double positionSeconds, const BeforeSend& beforeSend) {
  // A seek carries only the target position.
  return sendCommand(
      RVSPacketC::kSeek, [&](RVSValueList& values) { values.addDouble(positionSeconds); }, beforeSend);
}

void RVSReceiverEngine::interrupt() {
  // The flag is set before wake(), so the woken reader finds it on its next check.
  interrupted_ = true;
  wake();
}

void RVSReceiverEngine::close() {
  JSocket::close();  // first: a connect thread still running could otherwise set Streaming again
  setState(State::Idle);
  // Clearing host_ and passing it to setHost also empties the socket's own host string.
  std::memset(host_, 0, sizeof host_);
  std::memset(path_, 0, sizeof path_);
  setHost(host_);
  port_ = kDefaultPort;
  error_ = false;
  interrupted_ = false;
  receiving_ = false;
  leftoverLength_ = 0;
  leftoverOffset_ = 0;
  // With the sequence at 0, the next open() sends sequence 1.
  sequence_ = 0;
  startSeconds_ = 0;
}

}  // namespace RVSReceiver
