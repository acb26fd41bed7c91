// platform/line/socket.cpp: BSD sockets behind Descriptor and IoResult.
// Every descriptor made here is non-blocking and close-on-exec; a transient
// error reads as would-block, a vanished peer as closed.
#include "platform/line/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Wraps stream and message sockets so that callers see only descriptors they own and three I/O
// outcomes: bytes moved, would-block or closed. Setup functions build an address, create the
// socket and return it, or return nothing after closing whatever they had opened. The transfer
// functions retry interrupted calls themselves and pass the final count through one shared
// translation, which reads errno and so must follow the system call directly. Unix sockets carry
// whole messages, and a descriptor can travel beside one.
bool IsTransient(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

IoResult FromCount(ssize_t n) {
  // A positive count may be less than was asked for, so callers must advance by bytes and not
  // assume the whole buffer moved.
  if (n > 0) return {.bytes = static_cast<std::size_t>(n)};
  if (n == 0) return {.closed = true};
  if (IsTransient(errno)) return {.wouldBlock = true};
  // Errors that are not transient, a reset connection for example, end up the same as an orderly
  // close; the cause is not passed on.
  return {.closed = true};
}

std::string Describe(const sockaddr_storage& ss) {
  char text[INET6_ADDRSTRLEN] = {};
  if (ss.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&ss);
    ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    std::string out(text);
    out += ':';
    out += std::to_string(ntohs(a->sin_port));
    return out;
  }
  if (ss.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&ss);
    ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    // The brackets keep the colons inside an IPv6 address apart from the one before the port.
    std::string out = "[";
    out += text;
    out += "]:";
    out += std::to_string(ntohs(a->sin6_port));
    return out;
  }
  return "?";
}

bool IsLoopback(const sockaddr_storage& ss) {
  if (ss.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&ss);
    // The whole 127 block counts as loopback, not just one address: after conversion to host
    // order, the shift by 24 leaves the first octet.
    return (ntohl(a->sin_addr.s_addr) >> 24) == 127;
  }
  if (ss.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&ss);
    if (IN6_IS_ADDR_LOOPBACK(&a->sin6_addr)) return true;
    // An IPv4 caller on a dual-stack listener appears as a mapped IPv6 address, whose last four
    // bytes (12 to 15) hold the IPv4 address. Byte 12 is therefore the octet to compare with 127.
    return IN6_IS_ADDR_V4MAPPED(&a->sin6_addr) && a->sin6_addr.s6_addr[12] == 127;
  }
  return false;
}

// Fills a sockaddr for host:port; false when host is not a numeric address.
bool MakeAddress(const std::string& host, std::uint16_t port, sockaddr_storage* ss, socklen_t* len) {
  std::memset(ss, 0, sizeof *ss);
  auto* v4 = reinterpret_cast<sockaddr_in*>(ss);
  if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    *len = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(ss);
  if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    *len = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

std::string SystemError(const char* call) { return std::string(call) + ": " + std::strerror(errno); }

// A Unix address for `path`. sun_path holds only 107 characters; a longer
// path is reached through /proc/self/fd/N of its directory, which `dir` keeps
// open for the caller's bind or connect.
bool MakeUnixAddress(const std::filesystem::path& path, sockaddr_un* sun, Descriptor* dir) {
  std::memset(sun, 0, sizeof *sun);
  sun->sun_family = AF_UNIX;
  std::string text = path.string();
  // A path of 107 characters plus its terminator just fits in 108 bytes; one of 108 takes the
  // detour.
  if (text.size() >= sizeof sun->sun_path) {
    *dir = Descriptor(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir->IsOpen()) return false;
    // Only the file name still counts towards the limit. With descriptor 7 the prefix takes 16
    // characters, so a name of 91 fits and one of 92 is refused below.
    text = "/proc/self/fd/" + std::to_string(dir->Get()) + "/" + path.filename().string();
    if (text.size() >= sizeof sun->sun_path) return false;
  }
  std::memcpy(sun->sun_path, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

// The buffer must not be empty: a zero count is taken as end of stream and reported as closed.
IoResult ReadSome(int fd, std::span<std::byte> out) {
  for (;;) {
    const ssize_t n = ::read(fd, out.data(), out.size());
    if (n < 0 && errno == EINTR) continue;
    return FromCount(n);
  }
}

IoResult WriteSome(int fd, std::span<const std::byte> data) {
  // Nothing to write is neither would-block nor closed, so it returns before any system call.
  if (data.empty()) return {};
  for (;;) {
    // MSG_NOSIGNAL turns a write to a vanished peer into an error instead of a SIGPIPE that could
    // end the process.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // A descriptor that is no socket, such as a serial device, takes plain write. That call has no
    // per-call flag against waiting, so the descriptor itself must already be non-blocking.
    if (n < 0 && errno == ENOTSOCK) n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return {.wouldBlock = true};
    return FromCount(n);
  }
}

std::optional<Descriptor> ListenTcp(const std::string& host, std::uint16_t port, std::string* why) {
  sockaddr_storage ss;
  socklen_t len = 0;
  if (!MakeAddress(host, port, &ss, &len)) {
    if (why) *why = "not a numeric address: " + host;
    return std::nullopt;
  }
  Descriptor s(::socket(ss.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!s.IsOpen()) {
    if (why) *why = SystemError("socket");
    return std::nullopt;
  }
  // Lets a restarted program bind the port again while old connections on it are still in
  // TIME_WAIT.
  const int one = 1;
  ::setsockopt(s.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(s.Get(), reinterpret_cast<sockaddr*>(&ss), len) != 0) {
    if (why) *why = SystemError("bind");
    return std::nullopt;
  }
  if (::listen(s.Get(), 16) != 0) {
    if (why) *why = SystemError("listen");
    return std::nullopt;
  }
  return s;
}

std::optional<AcceptedTcp> AcceptTcp(int listener) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  // An empty queue on a non-blocking listener and a real failure look alike here: both give no
  // connection.
  if (fd < 0) return std::nullopt;
  SetNoDelay(fd);
  return AcceptedTcp{Descriptor(fd), Describe(ss), IsLoopback(ss)};
}

std::optional<Descriptor> ConnectTcp(const std::string& host, std::uint16_t port) {
  sockaddr_storage ss;
  socklen_t len = 0;
  if (!MakeAddress(host, port, &ss, &len)) return std::nullopt;
  // Blocking connect (loopback or a peer the caller chose), then non-blocking use.
  Descriptor s(::socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.IsOpen()) return std::nullopt;
  // Because the socket still blocks, success here means the connection is established, and no
  // in-progress state has to be followed up. Setting O_NONBLOCK earlier would make this call
  // return before the handshake ends.
  if (::connect(s.Get(), reinterpret_cast<sockaddr*>(&ss), len) != 0) return std::nullopt;
  ::fcntl(s.Get(), F_SETFL, ::fcntl(s.Get(), F_GETFL) | O_NONBLOCK);
  SetNoDelay(s.Get());
  return s;
}

// Useful after listening on port 0, where the kernel picks the number. Zero means the query failed
// or the socket is not an IP one.
std::uint16_t LocalPort(int socket) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  return 0;
}

// Interactive line: one typed key must not wait for a full segment.
void SetNoDelay(int socket) {
  const int one = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

std::optional<Descriptor> ListenUnix(const std::filesystem::path& path, std::string* why) {
  sockaddr_un sun;
  // Must outlive the bind: for a long path, the address names this descriptor's number under
  // /proc.
  Descriptor dir;
  if (!MakeUnixAddress(path, &sun, &dir)) {
    if (why) *why = "socket path unusable: " + path.string();
    return std::nullopt;
  }
  // SOCK_SEQPACKET keeps message boundaries, so one send arrives as one receive and no length
  // prefix is needed.
  Descriptor s(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!s.IsOpen()) {
    if (why) *why = SystemError("socket");
    return std::nullopt;
  }
  // A socket file left by a driver that was killed is stale: the pid file
  // lock (held by the caller) proves no live driver owns it.
  ::unlink(sun.sun_path);
  // Only the owner may talk to the line: the umask narrows the socket file
  // from the moment it exists, before any chmod could.
  const mode_t old = ::umask(077);
  // The umask belongs to the whole process, so it is put back straight after this call and before
  // the result is examined, which covers the failure path too.
  const int rc = ::bind(s.Get(), reinterpret_cast<sockaddr*>(&sun), sizeof sun);
  ::umask(old);
  if (rc != 0) {
    if (why) *why = SystemError("bind") + " " + path.string();
    return std::nullopt;
  }
  if (::listen(s.Get(), 8) != 0) {
    if (why) *why = SystemError("listen");
    return std::nullopt;
  }
  return s;
}

std::optional<Descriptor> AcceptUnix(int listener, bool* sameUser) {
  const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Descriptor s(fd);
  ucred cred{};
  socklen_t len = sizeof cred;
  const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0;
  // True for a peer running as this process's effective user or as root, false when the
  // credentials cannot be read. The connection is returned either way; turning it down is up to
  // the caller.
  if (sameUser) *sameUser = known && (cred.uid == ::geteuid() || cred.uid == 0);
  return s;
}

std::optional<Descriptor> ConnectUnix(const std::filesystem::path& path) {
  sockaddr_un sun;
  Descriptor dir;
  if (!MakeUnixAddress(path, &sun, &dir)) return std::nullopt;
  Descriptor s(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!s.IsOpen()) return std::nullopt;
  if (::connect(s.Get(), reinterpret_cast<sockaddr*>(&sun), sizeof sun) != 0) return std::nullopt;
  ::fcntl(s.Get(), F_SETFL, ::fcntl(s.Get(), F_GETFL) | O_NONBLOCK);
  return s;
}

// Both ends are non-blocking, so a full stream shows up as would-block or a short write rather
// than a stall.
std::optional<std::pair<Descriptor, Descriptor>> StreamPair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return std::nullopt;
  return std::pair<Descriptor, Descriptor>{Descriptor(fds[0]), Descriptor(fds[1])};
}

// A negative passFd sends the message alone. Otherwise the kernel gives the receiver its own
// reference to the open file, and the caller still owns passFd and must close it.
IoResult SendMessage(int socket, std::span<const std::byte> message, int passFd) {
  iovec iov{const_cast<std::byte*>(message.data()), message.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (passFd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    // CMSG_LEN counts the header and the data without trailing padding, while the buffer is sized
    // with CMSG_SPACE, which includes it.
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &passFd, sizeof(int));
  }
  for (;;) {
    const ssize_t n = ::sendmsg(socket, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    return FromCount(n);
  }
}

IoResult SendMessageParts(int socket, std::span<const std::byte> head, std::span<const std::byte> body) {
  // Both pieces leave in one call and arrive as a single message: a head of 1 byte and a body of
  // 500 are received as 501 bytes, without first being copied together.
  iovec iov[2] = {{const_cast<std::byte*>(head.data()), head.size()}, {const_cast<std::byte*>(body.data()), body.size()}};
  msghdr msg{};
  msg.msg_iov = iov;
  msg.msg_iovlen = 2;
  for (;;) {
    const ssize_t n = ::sendmsg(socket, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    return FromCount(n);
  }
}

// The buffer must hold the largest expected message, since a message socket drops whatever does
// not fit. The received descriptor is assigned only when one arrives, so a caller's earlier value
// otherwise stays.
IoResult ReceiveMessage(int socket, std::span<std::byte> out, Descriptor* received) {
  iovec iov{out.data(), out.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  for (;;) {
    const ssize_t n = ::recvmsg(socket, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    // The test on n keeps the control data from being read after a failed call, and leaves errno
    // untouched for FromCount.
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); n > 0 && c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
      Descriptor passed(fd);  // closed here unless the receiver wants it
      if (received) *received = std::move(passed);
    }
    return FromCount(n);
  }
}

}  // namespace platform
