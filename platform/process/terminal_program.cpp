// platform/process/terminal_program.cpp: posix_openpt, fork, setsid and the
// relay loop behind RunOnTerminal.
#include "platform/process/terminal_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

namespace platform {
namespace {

constexpr int kLingerMs = 2000;  // after SIGHUP, before SIGKILL

class Master {
 public:
  Master() : fd_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (fd_ >= 0 && (::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0)) Close();
  }
  ~Master() { Close(); }
  Master(const Master&) = delete;
  Master& operator=(const Master&) = delete;
  int Fd() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// In the child: the slave side becomes the controlling terminal and the
// standard descriptors; never returns.
[[noreturn]] void StartChild(const TerminalProgram& p, const std::filesystem::path& file, const char* slaveName,
                             char* const* argv) {
  ::setsid();
  const int slave = ::open(slaveName, O_RDWR);
  if (slave < 0) ::_exit(127);
  ::ioctl(slave, TIOCSCTTY, 0);
  struct winsize ws {};
  ws.ws_row = p.size.rows;
  ws.ws_col = p.size.columns;
  ::ioctl(slave, TIOCSWINSZ, &ws);
  ::dup2(slave, 0);
  ::dup2(slave, 1);
  ::dup2(slave, 2);
  if (slave > 2) ::close(slave);
  if (!p.workDir.empty() && ::chdir(p.workDir.c_str()) != 0) ::_exit(127);
  ::clearenv();
  for (const auto& [name, value] : p.environment) ::setenv(name.c_str(), value.c_str(), 1);
  // What the board ignores or blocks is no business of the program's.
  for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU})
    ::signal(sig, SIG_DFL);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execv(file.c_str(), argv);
  ::_exit(127);
}

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

std::optional<int> Reaped(pid_t child, bool wait) {
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(child, &status, wait ? 0 : WNOHANG);
    if (r == child) return ExitCodeOf(status);
    if (r == 0) return std::nullopt;
    if (errno != EINTR) return -1;
  }
}

void EndChild(pid_t child) {
  ::kill(-child, SIGHUP);  // the whole session of the program
  ::kill(child, SIGHUP);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLingerMs);
  while (std::chrono::steady_clock::now() < giveUp) {
    if (Reaped(child, false)) return;
    ::poll(nullptr, 0, 50);
  }
  ::kill(-child, SIGKILL);
  ::kill(child, SIGKILL);
  Reaped(child, true);
}

// Relays until the program's side of the terminal is closed (the program
// ended) or the caller is gone; true when the caller is still there. The
// master side is non-blocking and typed bytes wait in `pending` until the
// terminal takes them, so a caller who types (or pastes) faster than the
// program reads never stops the program's output from being relayed: a
// blocking write here, with the program blocked on its own full output,
// would hold both sides for ever.
bool Relay(int master, TerminalPeer& peer) {
  // Large enough for all a terminal holds at once: one read, one write to the peer.
  std::vector<char> buffer(65536);
  std::string pending;
  for (;;) {
    if (!peer.Connected()) return false;
    if (pending.empty()) pending = peer.TakeInput();
    if (!pending.empty()) {
      const ssize_t n = ::write(master, pending.data(), pending.size());
      if (n > 0) pending.erase(0, static_cast<std::size_t>(n));
    }
    const int input = pending.empty() ? peer.InputDescriptor() : -1;
    struct pollfd fds[2] = {{master, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0},
                            {input, POLLIN, 0}};
    const int n = ::poll(fds, input >= 0 ? 2 : 1, kCarrierCheckMs);
    if (n < 0 && errno != EINTR) return true;
    if (n <= 0) continue;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t got = ::read(master, buffer.data(), buffer.size());
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) return true;  // EIO: every slave descriptor is closed
      peer.ShowOutput(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
  }
}

}  // namespace

TerminalResult RunOnTerminal(const TerminalProgram& program, TerminalPeer& peer) {
  const std::optional<std::filesystem::path> file = FindProgram(program.command.program);
  if (!file) return {};
  Master master;
  if (master.Fd() < 0) return {};
  const char* slaveName = ::ptsname(master.Fd());
  if (slaveName == nullptr) return {};
  const std::string slave(slaveName);
  std::vector<std::string> words{program.command.program};
  words.insert(words.end(), program.command.args.begin(), program.command.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) StartChild(program, *file, slave.c_str(), argv.data());
  ::fcntl(master.Fd(), F_SETFL, ::fcntl(master.Fd(), F_GETFL) | O_NONBLOCK);

  if (!Relay(master.Fd(), peer)) {
    master.Close();
    EndChild(child);
    return {TerminalEnd::kPeerLost, -1};
  }
  master.Close();
  const std::optional<int> code = Reaped(child, true);
  return {TerminalEnd::kExited, code.value_or(-1)};
}

}  // namespace platform
