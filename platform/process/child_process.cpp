// platform/process/child_process.cpp: fork, execv, kill and waitpid behind
// ChildProcess.
#include "platform/process/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The name is resolved before the fork, so an unknown program gives nullopt; a later execv failure
// shows only as a child that exits with 127.
std::optional<ChildProcess> ChildProcess::Start(const Command& command) {
  const auto file = FindProgram(command.program);
  if (!file) return std::nullopt;
  std::vector<std::string> words{command.program};
  words.insert(words.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::execv(file->c_str(), argv.data());
    ::_exit(127);  // only reached when exec failed
  }
  return ChildProcess(pid);
}

std::optional<ChildProcess> ChildProcess::Fork(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) ::_exit(body());
  return ChildProcess(pid);
}

// The source is left at -1, which makes its destructor's Stop do nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // Ends the child held so far; overwriting pid_ first would lose it unreaped.
    Stop();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

void ChildProcess::Stop() {
  // kill with -1 or 0 would signal a whole set of processes, not one child.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  // The system may reuse a reaped pid, so it must not be signalled again.
  pid_ = -1;
}

void KillSelf() {
  ::kill(::getpid(), SIGKILL);
  ::_exit(137);  // not reached: SIGKILL cannot be caught
}

}  // namespace platform
