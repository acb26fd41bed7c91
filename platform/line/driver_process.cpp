// platform/line/driver_process.cpp: flock'ed pid file, signalfd, fork/setsid.
// The pid file is locked while the driver lives, so a running driver is
// known by the lock, never by a stale pid.
#include "platform/line/driver_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

// Gives a driver its life cycle: Acquire takes the lock, Detach moves the process to the
// background, WritePid then records the child's pid, and DetachDone reports the outcome through
// readyPipe. The flock belongs to the open file description, which fork shares, so the child still
// holds it after the parent exits. Other processes probe that lock through RunningDriverPid and
// pass the pid to AskToEnd.
int readyPipe = -1;  // write end held by a detached child until it is ready

}  // namespace

std::optional<DriverPidFile> DriverPidFile::Acquire(const std::filesystem::path& path, long* runningPid) {
  // Opened without O_TRUNC: the lock isn't held yet, and truncating would wipe a running driver's
  // pid.
  Descriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd.IsOpen()) return std::nullopt;
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (runningPid) *runningPid = RunningDriverPid(path).value_or(0);
    return std::nullopt;
  }
  DriverPidFile file(path, std::move(fd));
  file.WritePid();
  return file;
}

void DriverPidFile::WritePid() {
  const std::string text = std::to_string(::getpid()) + "\n";
  // Emptied first, or "99\n" written over "12345\n" would leave "45\n" behind it.
  if (::ftruncate(fd_.Get(), 0) != 0) return;
  if (::pwrite(fd_.Get(), text.data(), text.size(), 0) < 0) return;
}

DriverPidFile::~DriverPidFile() {
  if (fd_.IsOpen()) ::unlink(path_.c_str());  // still locked: nobody else can own it
}

DirectoryHandle::DirectoryHandle(const std::filesystem::path& dir)
    : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

bool DirectoryHandle::Removed() const {
  struct stat st {};
  if (!fd_.IsOpen() || ::fstat(fd_.Get(), &st) != 0) return false;
  return st.st_nlink == 0;
}

std::optional<long> RunningDriverPid(const std::filesystem::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) return std::nullopt;
  if (::flock(fd.Get(), LOCK_SH | LOCK_NB) == 0) return std::nullopt;  // nobody holds it
  char text[32] = {};
  const ssize_t n = ::pread(fd.Get(), text, sizeof text - 1, 0);
  // Locked but still empty: a driver runs, its pid unknown, which is reported as 0.
  if (n <= 0) return 0L;
  return std::strtol(text, nullptr, 10);
}

Descriptor TerminationSignals() {
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  return Descriptor(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
}

int ReadSignal(int fd) {
  signalfd_siginfo info{};
  if (::read(fd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
  return static_cast<int>(info.ssi_signo);
}

void Detach() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) std::exit(1);
  const pid_t pid = ::fork();
  if (pid < 0) std::exit(1);
  if (pid > 0) {
    ::close(fds[1]);
    char ready = 0;
    // If the child dies unanswered, the last write end closes and read returns 0, giving exit code
    // 1. _Exit skips destructors, so the parent doesn't unlink the child's pid file.
    const bool ok = ::read(fds[0], &ready, 1) == 1 && ready == 'y';
    std::_Exit(ok ? 0 : 1);
  }
  ::close(fds[0]);
  readyPipe = fds[1];
  ::setsid();
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
    // If descriptor 0 was closed at the start, open may return 0 itself, and closing it would undo
    // the redirection.
    if (null > 2) ::close(null);
  }
}

void DetachDone(bool ready) {
  if (readyPipe < 0) return;
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, 2);
    if (null > 2) ::close(null);
  }
  const char c = ready ? 'y' : 'n';
  if (::write(readyPipe, &c, 1) < 0) {
    // The parent is gone; nothing waits for the answer.
  }
  ::close(readyPipe);
  readyPipe = -1;
}

long ProcessId() { return static_cast<long>(::getpid()); }

// kill treats 0 and negative values as process groups, so the unknown pid 0 must not reach it.
bool AskToEnd(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0; }

}  // namespace platform
