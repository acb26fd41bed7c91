// lined/ssh/ssh_link.cpp: libssh's server side driven from the driver's one
// loop: nothing here blocks; each Turn handles what the socket brought.
#include "lined/ssh/ssh_link.h"

#include <algorithm>
#include <utility>

namespace lined {
namespace {

// A write to libssh of at most this many bytes: it splits them into packets
// and sends them at once, so a turn moves a good piece without letting
// libssh's own buffer grow beyond it.
constexpr std::size_t kWriteChunk = 65536;

SshLink& Self(void* self) { return *static_cast<SshLink*>(self); }

std::uint16_t Clamp16(int value) {
  return static_cast<std::uint16_t>(std::clamp(value, 0, 65535));
}

}  // namespace

SshLink::SshLink(ssh_bind bind, platform::Descriptor socket, std::string allowedUser)
    : allowedUser_(std::move(allowedUser)) {
  session_ = ssh_new();
  fd_ = socket.Get();
  if (session_ == nullptr || ssh_bind_accept_fd(bind, session_, fd_) != SSH_OK) {
    failed_ = true;
    return;  // the Descriptor closes the socket
  }
  socket.Release();  // the session closes it from now on
  ssh_set_blocking(session_, 0);
  serverCallbacks_.userdata = this;
  serverCallbacks_.auth_none_function = &SshLink::OnAuthNone;
  serverCallbacks_.auth_password_function = &SshLink::OnAuthPassword;
  serverCallbacks_.channel_open_request_session_function = &SshLink::OnOpenSession;
  ssh_callbacks_init(&serverCallbacks_);
  ssh_set_server_callbacks(session_, &serverCallbacks_);
  ssh_set_auth_methods(session_, SSH_AUTH_METHOD_NONE | SSH_AUTH_METHOD_PASSWORD);
  channelCallbacks_.userdata = this;
  channelCallbacks_.channel_pty_request_function = &SshLink::OnPty;
  channelCallbacks_.channel_shell_request_function = &SshLink::OnShell;
  channelCallbacks_.channel_pty_window_change_function = &SshLink::OnWindowChange;
  ssh_callbacks_init(&channelCallbacks_);
  event_ = ssh_event_new();
  if (event_ == nullptr) failed_ = true;
  Turn();  // sends our version line and key exchange offer
}

SshLink::~SshLink() {
  if (event_ != nullptr) {
    if (session_ != nullptr && exchanged_) ssh_event_remove_session(event_, session_);
    ssh_event_free(event_);
  }
  // ssh_free frees the channel with the session.
  if (session_ != nullptr) ssh_free(session_);
}

bool SshLink::Closed() const {
  if (failed_ || session_ == nullptr) return true;
  if ((ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0) return true;
  // An end of the caller's input alone is no hang-up: the caller may still
  // read what the board says, as ssh with its input from a file does.
  return ready_ && (channel_ == nullptr || ssh_channel_is_closed(channel_));
}

bool SshLink::WantsWrite() const {
  return !failed_ && session_ != nullptr && (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) != 0;
}

void SshLink::Turn() {
  if (failed_) return;
  if (!exchanged_) {
    const int rc = ssh_handle_key_exchange(session_);
    if (rc == SSH_ERROR) failed_ = true;
    if (rc != SSH_OK) return;
    // From here on libssh's event loop takes each packet as it comes.
    exchanged_ = true;
    if (ssh_event_add_session(event_, session_) != SSH_OK) {
      failed_ = true;
      return;
    }
  }
  if (ssh_event_dopoll(event_, 0) == SSH_ERROR) failed_ = true;
  if (!failed_) ssh_blocking_flush(session_, 0);
}

std::optional<std::size_t> SshLink::Read(std::span<std::byte> out) {
  if (!Ready()) return std::nullopt;
  const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(out.size(), 1u << 30));
  const int n = ssh_channel_read_nonblocking(channel_, out.data(), count, 0);
  if (n == SSH_ERROR || n == SSH_EOF) return std::nullopt;
  return static_cast<std::size_t>(n);
}

std::size_t SshLink::Write(std::span<const std::byte> bytes) {
  if (!Ready() || WantsWrite()) return 0;
  const std::size_t room = std::min<std::size_t>({bytes.size(), ssh_channel_window_size(channel_), kWriteChunk});
  if (room == 0) return 0;
  const int n = ssh_channel_write(channel_, bytes.data(), static_cast<std::uint32_t>(room));
  if (n == SSH_ERROR) {
    failed_ = true;
    return 0;
  }
  return static_cast<std::size_t>(n);
}

void SshLink::Close(std::string_view last) {
  if (failed_ || session_ == nullptr) return;
  if (channel_ != nullptr && ssh_channel_is_open(channel_)) {
    if (!last.empty()) ssh_channel_write(channel_, last.data(), static_cast<std::uint32_t>(last.size()));
    ssh_channel_send_eof(channel_);
    ssh_channel_close(channel_);
  }
  ssh_blocking_flush(session_, 0);
  ssh_disconnect(session_);  // frees the channel too
  channel_ = nullptr;
  failed_ = true;
}

// ---- libssh's callbacks ---------------------------------------------------------

int SshLink::Authenticate(const char* user) {
  if (!allowedUser_.empty() && allowedUser_ != user) return SSH_AUTH_DENIED;
  authenticated_ = true;
  return SSH_AUTH_SUCCESS;
}

int SshLink::OnAuthNone(ssh_session, const char* user, void* self) { return Self(self).Authenticate(user); }

int SshLink::OnAuthPassword(ssh_session, const char* user, const char*, void* self) {
  // The password is not looked at: the board asks for its own.
  return Self(self).Authenticate(user);
}

ssh_channel SshLink::OnOpenSession(ssh_session session, void* self) {
  SshLink& link = Self(self);
  if (!link.authenticated_ || link.channel_ != nullptr) return nullptr;
  link.channel_ = ssh_channel_new(session);
  if (link.channel_ != nullptr) ssh_set_channel_callbacks(link.channel_, &link.channelCallbacks_);
  return link.channel_;
}

int SshLink::OnPty(ssh_session, ssh_channel, const char* term, int width, int height, int, int, void* self) {
  SshLink& link = Self(self);
  if (link.pty_) return -1;
  link.pty_ = true;
  link.terminalType_ = term != nullptr ? term : "";
  link.SetSize(width, height);
  return 0;
}

int SshLink::OnShell(ssh_session, ssh_channel, void* self) {
  SshLink& link = Self(self);
  if (!link.pty_ || link.ready_) return -1;
  link.ready_ = true;
  return 0;
}

int SshLink::OnWindowChange(ssh_session, ssh_channel, int width, int height, int, int, void* self) {
  Self(self).SetSize(width, height);
  return 0;
}

void SshLink::SetSize(int width, int height) {
  columns_ = Clamp16(width);
  rows_ = Clamp16(height);
  windowChanged_ = true;
}

}  // namespace lined
