// platform/line/socket.h: the sockets the line driver and its clients use.
// Every descriptor made here is non-blocking and close-on-exec, so a program
// the board starts never inherits the line, and no read or write can stall
// the single loop. Writes never raise SIGPIPE: a vanished peer is a result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/line/descriptor.h"

namespace platform {

// Outcome of one non-blocking read or write.
struct IoResult {
  std::size_t bytes = 0;
  bool wouldBlock = false;  // nothing could be moved now; poll and retry
  bool closed = false;      // end of file, reset or any hard error
};

IoResult ReadSome(int fd, std::span<std::byte> out);
IoResult WriteSome(int fd, std::span<const std::byte> data);

// TCP. `host` is a numeric IPv4 or IPv6 address.
std::optional<Descriptor> ListenTcp(const std::string& host, std::uint16_t port, std::string* why);
struct AcceptedTcp {
  Descriptor socket;
  std::string address;  // "127.0.0.1:40312" or "[::1]:40312"
  bool local = false;   // from a loopback address
};
std::optional<AcceptedTcp> AcceptTcp(int listener);
std::optional<Descriptor> ConnectTcp(const std::string& host, std::uint16_t port);
std::uint16_t LocalPort(int socket);
void SetNoDelay(int socket);

// Unix sockets, message-oriented (each send is one message, never split).
// Paths longer than sun_path are reached through the directory's descriptor.
std::optional<Descriptor> ListenUnix(const std::filesystem::path& path, std::string* why);
std::optional<Descriptor> AcceptUnix(int listener, bool* sameUser);
std::optional<Descriptor> ConnectUnix(const std::filesystem::path& path);
// A connected pair of byte-stream sockets.
std::optional<std::pair<Descriptor, Descriptor>> StreamPair();

// One message, optionally carrying one descriptor to the peer.
IoResult SendMessage(int socket, std::span<const std::byte> message, int passFd = -1);
// One message made of a head and a body, sent as they lie (no joining copy).
IoResult SendMessageParts(int socket, std::span<const std::byte> head, std::span<const std::byte> body);
// One message; a passed descriptor lands in *received (left closed if none).
IoResult ReceiveMessage(int socket, std::span<std::byte> out, Descriptor* received = nullptr);

}  // namespace platform
