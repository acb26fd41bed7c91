// lined/ssh/ssh_link.h: one SSH connection of an ssh port, from the key
// exchange to the caller's terminal.
//
// States: exchanging keys -> authenticating -> opening (authenticated, a
// session channel is being set up) -> ready (pty and shell granted: bytes
// flow) -> closed (either side ended it; the link only waits to be dropped).
// Invariants:
//  1. Authentication lets in any user name (or only the configured one) by
//     "none" or "password" and looks at nothing else: the board's own login
//     follows. A password given here is never kept or logged.
//  2. At most one channel, a session channel; it becomes ready only by a
//     pty-req followed by a shell request. Exec, subsystems, environment,
//     X11, agent and every forwarding (channel kinds and global requests)
//     are refused by libssh's default answer.
//  3. Bytes to the caller go to libssh only while the caller's window has
//     room and libssh has sent what it held, so its buffer stays small and a
//     slow caller pushes back on the queue of the port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>

#include "platform/line/descriptor.h"

namespace lined {

class SshLink {
 public:
  // Takes over the accepted socket; bind holds the host key.
  SshLink(ssh_bind bind, platform::Descriptor socket, std::string allowedUser);
  ~SshLink();
  SshLink(const SshLink&) = delete;
  SshLink& operator=(const SshLink&) = delete;

  int Fd() const { return fd_; }
  bool Ready() const { return ready_ && !Closed(); }
  bool Closed() const;
  // libssh holds bytes it could not yet write to the socket.
  bool WantsWrite() const;
  // Runs libssh on what the socket has (and flushes what it holds).
  void Turn();
  // Takes up to out.size() bytes the caller typed; nullopt when the
  // channel has ended.
  std::optional<std::size_t> Read(std::span<std::byte> out);
  // Gives bytes for the caller; returns how many libssh took (0: wait).
  std::size_t Write(std::span<const std::byte> bytes);
  // Ends the channel and the connection (a best-effort goodbye), after
  // `last` (a short text: it goes whatever libssh holds already).
  void Close(std::string_view last = {});

  std::uint16_t Columns() const { return columns_; }
  std::uint16_t Rows() const { return rows_; }
  const std::string& TerminalType() const { return terminalType_; }
  // The window size changed since the last call.
  bool TakeWindowChange() { return std::exchange(windowChanged_, false); }

 private:
  static int OnAuthNone(ssh_session, const char* user, void* self);
  static int OnAuthPassword(ssh_session, const char* user, const char* password, void* self);
  static ssh_channel OnOpenSession(ssh_session, void* self);
  static int OnPty(ssh_session, ssh_channel, const char* term, int width, int height, int pxwidth,
                   int pxheight, void* self);
  static int OnShell(ssh_session, ssh_channel, void* self);
  static int OnWindowChange(ssh_session, ssh_channel, int width, int height, int pxwidth, int pxheight,
                            void* self);
  int Authenticate(const char* user);
  void SetSize(int width, int height);

  ssh_session session_ = nullptr;
  ssh_event event_ = nullptr;
  ssh_channel channel_ = nullptr;
  int fd_ = -1;
  std::string allowedUser_;
  bool exchanged_ = false;
  bool failed_ = false;
  bool authenticated_ = false;
  bool pty_ = false;
  bool ready_ = false;
  bool windowChanged_ = false;
  std::uint16_t columns_ = 0, rows_ = 0;
  std::string terminalType_;
  ssh_server_callbacks_struct serverCallbacks_{};
  ssh_channel_callbacks_struct channelCallbacks_{};
};

}  // namespace lined
