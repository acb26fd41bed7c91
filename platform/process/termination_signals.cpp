// platform/process/termination_signals.cpp: sigaction and a self-pipe.
// The handler only records the first signal and writes one byte to the
// self-pipe; everything else happens in the program's own loop.
#include "platform/process/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace platform {
namespace {

volatile sig_atomic_t pendingSignal = 0;
int wakeRead = -1;
int wakeWrite = -1;

extern "C" void OnTerminationSignal(int signo) {
  if (pendingSignal == 0) pendingSignal = signo;
  if (wakeWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);  // full pipe: already awake
  }
}

}  // namespace

void InstallTerminationSignals() {
  if (wakeRead < 0) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      wakeRead = fds[0];
      wakeWrite = fds[1];
    }
  }
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked poll or read returns to look
  for (int signo : {SIGHUP, SIGTERM, SIGPIPE}) ::sigaction(signo, &action, nullptr);
}

std::optional<TerminationSignal> PendingTermination() {
  switch (pendingSignal) {
    case SIGHUP: return TerminationSignal::kHangup;
    case SIGTERM: return TerminationSignal::kTerminate;
    case SIGPIPE: return TerminationSignal::kBrokenPipe;
    default: return std::nullopt;
  }
}

int TerminationWakeFd() { return wakeRead; }

}  // namespace platform
