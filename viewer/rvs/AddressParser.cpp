// The address parser: one pass over the text through a small state machine.
#include "viewer/rvs/AddressParser.h"

#include <climits>
#include <cstring>

namespace ZeltoNet {

namespace {

enum class State { Scheme, FirstSlash, SecondSlash, HostStart, BracketedHost, AfterBracket, Host, Port, Path };

// A zero-terminated field of a given size that drops characters once full.
class Field {
 public:
  Field(char* data, std::size_t size) : data_(data), size_(data ? size : 0) {
    if (size_) std::memset(data_, 0, size_);
  }
  void append(char c) {
    if (length_ + 1 < size_) data_[length_++] = c;
  }
  std::size_t length() const { return length_; }

 private:
  char* data_;
  std::size_t size_;
  std::size_t length_ = 0;
};

// Port text keeps at most 19 characters, like a 20-byte field.
constexpr std::size_t kPortTextSize = 20;

int portNumber(const char* text, std::size_t length) {
  if (length == 0) return -1;
  long long value = 0;
  for (std::size_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) return INT_MAX;  // no port is that large; the connect will refuse it
  }
  return static_cast<int>(value);
}

}  // namespace

int parseAddress(const char* address, char* scheme, std::size_t schemeSize, char* host, std::size_t hostSize,
                 int* port, char* path, std::size_t pathSize) {
  Field schemeField(scheme, schemeSize);
  Field hostField(host, hostSize);
  Field pathField(path, pathSize);
  char portText[kPortTextSize] = {};
  Field portField(portText, sizeof portText);
  if (port) *port = -1;
  if (!address) return -1;

  State state = State::Scheme;
  // The slash that ends a host or a port starts the path and is kept in it.
  auto startPath = [&] {
    pathField.append('/');
    state = State::Path;
  };
  for (const char* p = address; *p; ++p) {
    const char c = *p;
    switch (state) {
      case State::Scheme:
        if (c == ':') {
          state = State::FirstSlash;
        } else {
          schemeField.append(c);
        }
        break;
      case State::FirstSlash:
        if (c != '/') return -1;
        state = State::SecondSlash;
        break;
      case State::SecondSlash:
        if (c != '/') return -1;
        state = State::HostStart;
        break;
      case State::HostStart:
        if (c == '[') {
          state = State::BracketedHost;
        } else {
          hostField.append(c);
          state = State::Host;
        }
        break;
      case State::BracketedHost:
        if (c == ']') {
          state = State::AfterBracket;
        } else {
          hostField.append(c);
        }
        break;
      case State::AfterBracket:
        if (c == ':') {
          state = State::Port;
        } else if (c == '/') {
          startPath();
        } else {
          return -1;
        }
        break;
      case State::Host:
        if (c == ':') {
          state = State::Port;
        } else if (c == '/') {
          startPath();
        } else {
          hostField.append(c);
        }
        break;
      case State::Port:
        if (c == '/') {
          startPath();
        } else {
          portField.append(c);
        }
        break;
      case State::Path:
        pathField.append(c);
        break;
    }
  }
  if (port) *port = portNumber(portText, portField.length());
  return 0;
}

}  // namespace ZeltoNet
