// platform/console/terminal_mode.cpp: raw mode, the restore string and the
// signal handlers that run it.
#include "platform/console/terminal_mode.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <string_view>

namespace platform {
namespace {

// Leaving: attributes off, line wrap and the cursor back, the normal screen.
constexpr std::string_view kLeaveAlternate = "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1049l";
constexpr std::string_view kLeaveInPlace = "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\r\n";
// Entering: the alternate screen, no line wrap (the picture is drawn cell by cell).
constexpr std::string_view kEnterAlternate = "\x1b[?1049h\x1b[?7l";
constexpr std::string_view kEnterInPlace = "\x1b[?7l";

constexpr std::array<int, 9> kFatalSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT,
                                           SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The state the restore needs, kept where a signal handler can reach it.
int gFd = -1;
termios gSaved{};
bool gAlternate = true;
volatile sig_atomic_t gRaw = 0;
volatile sig_atomic_t gResized = 0;
bool gExists = false;
std::array<struct sigaction, kFatalSignals.size()> gPrevious{};
std::array<bool, kFatalSignals.size()> gInstalled{};
struct sigaction gPreviousWinch{};
bool gWinchInstalled = false;

void WriteAll(int fd, std::string_view text) {
  const char* data = text.data();
  std::size_t size = text.size();
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal is gone; nothing left to restore on it
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void OnFatalSignal(int signal) {
  const int savedErrno = errno;
  RestoreConsoleTerminal();
  errno = savedErrno;
  // SA_RESETHAND put the default back: raised again, it ends the program as it would have.
  ::raise(signal);
}

void OnResize(int) { gResized = 1; }

bool SetRaw() {
  termios raw = gSaved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;  // reads return what is there, so a read never blocks
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(gFd, TCSANOW, &raw) != 0) return false;
  WriteAll(gFd, gAlternate ? kEnterAlternate : kEnterInPlace);
  gRaw = 1;
  return true;
}

void InstallHandlers() {
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    gInstalled[i] = false;
    if (::sigaction(kFatalSignals[i], nullptr, &gPrevious[i]) != 0) continue;
    if (gPrevious[i].sa_handler != SIG_DFL || (gPrevious[i].sa_flags & SA_SIGINFO)) continue;
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    gInstalled[i] = ::sigaction(kFatalSignals[i], &action, nullptr) == 0;
  }
  gWinchInstalled = false;
  if (::sigaction(SIGWINCH, nullptr, &gPreviousWinch) == 0 && gPreviousWinch.sa_handler == SIG_DFL &&
      !(gPreviousWinch.sa_flags & SA_SIGINFO)) {
    struct sigaction action {};
    action.sa_handler = OnResize;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    gWinchInstalled = ::sigaction(SIGWINCH, &action, nullptr) == 0;
  }
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
    if (gInstalled[i]) ::sigaction(kFatalSignals[i], &gPrevious[i], nullptr);
  if (gWinchInstalled) ::sigaction(SIGWINCH, &gPreviousWinch, nullptr);
}

}  // namespace

TerminalMode::TerminalMode(int fd, bool alternateScreen) {
  assert(!gExists && "one console owns the terminal at a time");
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) return;
  gFd = fd;
  gSaved = saved;
  gAlternate = alternateScreen;
  if (!SetRaw()) {
    gFd = -1;
    return;
  }
  gExists = true;
  entered_ = true;
  InstallHandlers();
}

TerminalMode::~TerminalMode() {
  if (!entered_) return;
  RestoreConsoleTerminal();
  RemoveHandlers();
  gFd = -1;
  gExists = false;
}

void TerminalMode::Suspend() { RestoreConsoleTerminal(); }

bool TerminalMode::Resume() { return gRaw || SetRaw(); }

bool TerminalMode::Held() { return gRaw != 0; }

bool TerminalMode::TakeResized() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

void RestoreConsoleTerminal() noexcept {
  if (!gRaw || gFd < 0) return;
  gRaw = 0;
  WriteAll(gFd, gAlternate ? kLeaveAlternate : kLeaveInPlace);
  ::tcsetattr(gFd, TCSANOW, &gSaved);
}

}  // namespace platform
