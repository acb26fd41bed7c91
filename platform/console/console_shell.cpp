// platform/console/console_shell.cpp: fork, the terminal as the three
// standard descriptors of the child, exec of the shell, wait.
#include "platform/console/console_shell.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform {

std::optional<int> RunShellOnConsole(Console& console) {
  const int terminal = console.keyboardFd();
  if (terminal < 0) return std::nullopt;
  const char* fromEnvironment = std::getenv("SHELL");
  const std::string shell = fromEnvironment != nullptr && *fromEnvironment == '/' ? fromEnvironment : "/bin/sh";
  console.Suspend();
  const pid_t child = ::fork();
  if (child == 0) {
    for (int fd = 0; fd < 3; ++fd) (void)::dup2(terminal, fd);  // dup2 clears close-on-exec
    ::execl(shell.c_str(), shell.c_str(), "-i", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::optional<int> code;
  if (child > 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) code = WEXITSTATUS(status);
  }
  console.Resume();
  return code;
}

}  // namespace platform
