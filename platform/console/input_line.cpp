// platform/console/input_line.cpp: the line read byte by byte from
// descriptor 0, so no buffer of the C library ever holds it.
#include "platform/console/input_line.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform {
namespace {

constexpr std::array<int, 4> kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the signal handler needs to give the terminal its echo back.
termios gSaved{};
volatile sig_atomic_t gEchoOff = 0;

void RestoreEcho() {
  if (gEchoOff != 0) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSaved);
  gEchoOff = 0;
}

void OnEndingSignal(int signal) {
  const int savedErrno = errno;
  RestoreEcho();
  errno = savedErrno;
  // SA_RESETHAND put the default back: raised again, it ends the program.
  ::raise(signal);
}

// Echo off for its lifetime; the handlers restore it if a signal ends the
// program meanwhile.
class EchoOff {
 public:
  EchoOff() {
    if (::tcgetattr(STDIN_FILENO, &gSaved) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
      installed_[i] = ::sigaction(kEndingSignals[i], &action, &previous_[i]) == 0;
    termios quiet = gSaved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;  // the Enter still shows as the end of the line
    gEchoOff = 1;
    entered_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    if (!entered_) gEchoOff = 0;
  }
  ~EchoOff() {
    RestoreEcho();
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
      if (installed_[i]) ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool Entered() const { return entered_; }

 private:
  bool entered_ = false;
  std::array<struct sigaction, kEndingSignals.size()> previous_{};
  std::array<bool, kEndingSignals.size()> installed_{};
};

InputLine ReadBytes(std::string& line, std::size_t limit) {
  bool any = false;
  for (;;) {
    char c = 0;
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return InputLine::kFailed;
    if (got == 0) return any ? InputLine::kRead : InputLine::kEnd;
    any = true;
    if (c == '\n') break;
    if (line.size() < limit) line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return InputLine::kRead;
}

}  // namespace

bool InputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

InputLine ReadInputLine(std::string& line, std::size_t limit, bool hidden) {
  line.clear();
  line.reserve(limit + 1);
  if (!hidden || !InputIsTerminal()) return ReadBytes(line, limit);
  const EchoOff echoOff;
  if (!echoOff.Entered()) return InputLine::kFailed;
  return ReadBytes(line, limit);
}

}  // namespace platform
