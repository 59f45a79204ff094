// IPv4 TCP stream sockets over POSIX: dotted addresses only (no name
// lookup), sends that never raise SIGPIPE, interrupted calls retried. A
// socket is a descriptor; kNoSocket (-1) stands for none (0 is a valid
// descriptor). Operations that can fail return 0 or the system's error code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using SocketHandle = int;
inline constexpr SocketHandle kNoSocket = -1;

// Four dotted decimal numbers 0-255 (surrounding blanks ignored) to their
// bytes in written order; false, with `out` untouched, for any other text.
bool ParseIPv4(std::string_view text, std::array<std::uint8_t, 4>& out);
// The bytes as "a.b.c.d".
std::string FormatIPv4(const std::uint8_t* bytes);

// A new TCP socket, kNoSocket on failure (the error code in `error`).
SocketHandle CreateTcpSocket(int* error = nullptr);
void CloseSocket(SocketHandle socket);
// A second descriptor of the same socket (kNoSocket on failure); shutting
// either down shuts the connection down.
SocketHandle DuplicateSocket(SocketHandle socket);
// Shuts both directions down; also wakes a thread blocked in accept on a
// listening socket.
void ShutdownSocket(SocketHandle socket);

// Binds to the dotted address and port and listens; backlog < 0 asks for
// the system's maximum. 0 or the error code (EINVAL for a malformed address).
int BindAndListen(SocketHandle socket, std::uint16_t port, std::string_view address, int backlog = -1);
// Connects, giving up after timeoutMs (ETIMEDOUT); timeoutMs <= 0 waits as
// long as the system does. 0 or the error code.
int ConnectTo(SocketHandle socket, std::uint16_t port, std::string_view host, int timeoutMs);
// The next connection on a listening socket; kNoSocket when the socket was
// shut down or closed, or accepting failed.
SocketHandle AcceptConnection(SocketHandle listener);

int SetReceiveTimeout(SocketHandle socket, int milliseconds);
int SetSendTimeout(SocketHandle socket, int milliseconds);
int SetReceiveBufferSize(SocketHandle socket, int bytes);
int SetSendBufferSize(SocketHandle socket, int bytes);
int SetNoDelay(SocketHandle socket);
// The largest segment the socket sends and, set on a listener before it
// listens, the largest one its accepted connections ask their peers for.
int SetMaxSegment(SocketHandle socket, int bytes);

// One send call: bytes sent, or -1 with the error code in `error`. With
// `more`, further bytes of the same message follow at once: the system may
// hold these to fill a whole packet with the next ones; the last part of a
// message goes without it, which sends everything held.
long SendSome(SocketHandle socket, const void* data, std::size_t count, int* error, bool more = false);
// One receive call: bytes received (0: the peer closed), or -1 with the
// error code in `error`.
long ReceiveSome(SocketHandle socket, void* data, std::size_t count, int* error);
// Copies up to `count` of the bytes already received and not yet read,
// leaving them to be read, without waiting: how many (0 when none or on
// failure).
std::size_t PeekWaiting(SocketHandle socket, void* data, std::size_t count);
// True for the error of a receive or send time-out.
bool IsTimeoutError(int error);

// The dotted address of the peer / of the socket's own end; "" when unknown.
std::string PeerAddress(SocketHandle socket);
std::string LocalAddress(SocketHandle socket);
// The port of the socket's own end, 0 when unknown.
std::uint16_t LocalPort(SocketHandle socket);
// True when a connection on which nothing is expected can no longer be used:
// the peer closed it, reset it, or sent something.
bool IsConnectionStale(SocketHandle socket);

}  // namespace platform
