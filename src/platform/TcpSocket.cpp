/*
 * Wraps the POSIX socket calls on plain descriptors and keeps no state between calls, so the
 * caller owns each descriptor and closes it. Address text passes through ParseIPv4 into a
 * sockaddr_in before a bind or connect, and FormatIPv4 turns the address of either end back into
 * text. A server creates a socket, binds and listens, then accepts; a client creates one and
 * connects; sending and receiving are the same for both.
 */
#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform {

namespace {

bool MakeAddress(std::string_view text, std::uint16_t port, sockaddr_in& out) {
  std::array<std::uint8_t, 4> bytes{};
  if (!ParseIPv4(text, bytes)) return false;
  std::memset(&out, 0, sizeof out);
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  // The parsed bytes stand in written order, which is already network order, so they are copied as
  // they are; only the port needs htons.
  std::memcpy(&out.sin_addr.s_addr, bytes.data(), 4);
  return true;
}

int Result(int rc) { return rc == 0 ? 0 : errno; }

int SetIntOption(SocketHandle socket, int level, int name, int value) {
  return Result(::setsockopt(socket, level, name, &value, sizeof value));
}

int SetTimeOption(SocketHandle socket, int name, int milliseconds) {
  // A negative time becomes 0, which for these socket options means no time-out at all.
  if (milliseconds < 0) milliseconds = 0;
  timeval tv{};
  tv.tv_sec = milliseconds / 1000;
  // The remainder goes in as microseconds, below one million: 1500 ms becomes 1 s and 500000 us.
  tv.tv_usec = (milliseconds % 1000) * 1000;
  return Result(::setsockopt(socket, SOL_SOCKET, name, &tv, sizeof tv));
}

std::string AddressText(const sockaddr_in& address) {
  return FormatIPv4(reinterpret_cast<const std::uint8_t*>(&address.sin_addr.s_addr));
}

}  // namespace

bool ParseIPv4(std::string_view text, std::array<std::uint8_t, 4>& out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::array<std::uint8_t, 4> bytes{};
  std::size_t group = 0;
  int value = 0;
  int digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // At most three digits make a group, so "0001" is refused although its value would fit.
      if (++digits > 3) return false;
      value = value * 10 + (c - '0');
      if (value > 255) return false;
    } else if (c == '.') {
      // A point must follow a digit and can end only the first three groups: "1..2.3" and
      // "1.2.3.4.5" both stop here.
      if (digits == 0 || group >= 3) return false;
      bytes[group++] = static_cast<std::uint8_t>(value);
      value = 0;
      digits = 0;
    } else {
      return false;
    }
  }
  // No point follows the last number, so it is checked and stored after the loop. "1.2.3" fails
  // with two groups ended, "1.2.3." with no digits in the last one.
  if (digits == 0 || group != 3) return false;
  bytes[3] = static_cast<std::uint8_t>(value);
  out = bytes;
  return true;
}

std::string FormatIPv4(const std::uint8_t* bytes) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += '.';
    text += std::to_string(static_cast<unsigned>(bytes[i]));
  }
  return text;
}

SocketHandle CreateTcpSocket(int* error) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (s < 0 && error != nullptr) *error = errno;
  return s < 0 ? kNoSocket : s;
}

void CloseSocket(SocketHandle socket) {
  if (socket != kNoSocket) ::close(socket);
}

SocketHandle DuplicateSocket(SocketHandle socket) {
  // A plain dup would give a descriptor without the close-on-exec flag, which a program started
  // later would inherit.
  const int s = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
  return s < 0 ? kNoSocket : s;
}

void ShutdownSocket(SocketHandle socket) {
  if (socket != kNoSocket) ::shutdown(socket, SHUT_RDWR);
}

int BindAndListen(SocketHandle socket, std::uint16_t port, std::string_view address, int backlog) {
  sockaddr_in a{};
  if (!MakeAddress(address, port, a)) return EINVAL;
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return errno;
  return Result(::listen(socket, backlog < 0 ? SOMAXCONN : backlog));
}

int ConnectTo(SocketHandle socket, std::uint16_t port, std::string_view host, int timeoutMs) {
  sockaddr_in a{};
  if (!MakeAddress(host, port, a)) return EINVAL;
  if (timeoutMs <= 0) {
    int rc;
    do rc = ::connect(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
  }
  // In non-blocking mode connect returns at once with EINPROGRESS, and poll can then bound the
  // wait. The old flags are kept to be put back at the end.
  const int flags = ::fcntl(socket, F_GETFL);
  if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) return errno;
  int result = 0;
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    result = errno;
    if (result == EINPROGRESS || result == EINTR) {
      // The deadline is fixed once, so a signal does not start the time anew: of 3000 ms, a poll
      // interrupted after 1000 goes on for about 2000. The steady clock is unaffected by changes
      // to the system time.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      result = ETIMEDOUT;
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                 std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{socket, POLLOUT, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        int soError = 0;
        socklen_t len = sizeof soError;
        // A writable socket only shows that the attempt is over. SO_ERROR tells how it ended: 0
        // for a connection, otherwise the reason it failed, such as ECONNREFUSED.
        result = ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 ? errno : soError;
        break;
      }
    }
  }
  // The former mode returns whether or not the connection was made, since later sends and receives
  // rely on it. A failure here is reported only if there is no earlier error to hide.
  if (::fcntl(socket, F_SETFL, flags) != 0 && result == 0) result = errno;
  return result;
}

SocketHandle AcceptConnection(SocketHandle listener) {
  for (;;) {
    // The accepted socket does not inherit close-on-exec from the listener, so the flag is asked
    // for in the same call.
    const int s = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (s >= 0) return s;
    // A connection that went away before it was taken is no reason to stop.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    return kNoSocket;
  }
}

int SetReceiveTimeout(SocketHandle socket, int milliseconds) { return SetTimeOption(socket, SO_RCVTIMEO, milliseconds); }
int SetSendTimeout(SocketHandle socket, int milliseconds) { return SetTimeOption(socket, SO_SNDTIMEO, milliseconds); }
int SetReceiveBufferSize(SocketHandle socket, int bytes) { return SetIntOption(socket, SOL_SOCKET, SO_RCVBUF, bytes); }
int SetSendBufferSize(SocketHandle socket, int bytes) { return SetIntOption(socket, SOL_SOCKET, SO_SNDBUF, bytes); }
int SetNoDelay(SocketHandle socket) { return SetIntOption(socket, IPPROTO_TCP, TCP_NODELAY, 1); }
int SetMaxSegment(SocketHandle socket, int bytes) { return SetIntOption(socket, IPPROTO_TCP, TCP_MAXSEG, bytes); }

long SendSome(SocketHandle socket, const void* data, std::size_t count, int* error, bool more) {
  for (;;) {
    const ssize_t n = ::send(socket, data, count, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
    // The count may be smaller than asked; sending the rest is up to the caller.
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (error != nullptr) *error = errno;
    return -1;
  }
}

long ReceiveSome(SocketHandle socket, void* data, std::size_t count, int* error) {
  for (;;) {
    const ssize_t n = ::recv(socket, data, count, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (error != nullptr) *error = errno;
    return -1;
  }
}

std::size_t PeekWaiting(SocketHandle socket, void* data, std::size_t count) {
  for (;;) {
    // MSG_DONTWAIT holds for this one call and leaves the socket's own mode alone.
    const ssize_t n = ::recv(socket, data, count, MSG_PEEK | MSG_DONTWAIT);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return 0;
  }
}

// An expired SO_RCVTIMEO or SO_SNDTIMEO shows up as one of these codes. The ETIMEDOUT of ConnectTo
// is not among them.
bool IsTimeoutError(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

std::string PeerAddress(SocketHandle socket) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // The family is checked because an address of another family has a different layout and would be
  // misread as a sockaddr_in.
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return {};
  return AddressText(a);
}

std::string LocalAddress(SocketHandle socket) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return {};
  return AddressText(a);
}

std::uint16_t LocalPort(SocketHandle socket) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return 0;
  return ntohs(a.sin_port);
}

bool IsConnectionStale(SocketHandle socket) {
  pollfd p{socket, POLLIN, 0};
  int n;
  do n = ::poll(&p, 1, 0);
  while (n < 0 && errno == EINTR);
  // With a zero wait, 0 means that nothing has happened on the connection. A close by the peer
  // makes the socket readable, just as data does, and a failed poll also counts as stale.
  return n != 0;
}

}  // namespace platform
