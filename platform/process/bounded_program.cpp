// platform/process/bounded_program.cpp: fork, the child's limits, and the
// parent's measuring wait; see bounded_program.h.
#include "platform/process/bounded_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

struct Measure {
  std::uint64_t entries = 0, bytes = 0;
};

// Directories and links count as entries too, but only regular files add bytes: a subdirectory
// holding a 100-byte file and a link to it gives 3 entries and 100 bytes.
Measure MeasureTree(const fs::path& dir) {
  Measure m;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    ++m.entries;
    const fs::file_status st = it->symlink_status(ec);
    if (!ec && fs::is_regular_file(st)) m.bytes += it->file_size(ec);
    ec.clear();
  }
  return m;
}

bool OverBounds(const fs::path& dir, const OutputBounds& b) {
  const Measure m = MeasureTree(dir);
  // Both bounds are inclusive: with maxEntries 10, a tenth entry is allowed and an eleventh is
  // over.
  return m.entries > b.maxEntries || m.bytes > b.maxTotalBytes;
}

[[noreturn]] void RunChild(const std::string& program, std::vector<char*>& argv, const fs::path& dir,
                           const OutputBounds& bounds) {
  // A 127 from here reaches the caller as kExited, just like a program's own 127.
  if (::chdir(dir.c_str()) != 0) ::_exit(127);
  const int null = ::open("/dev/null", O_RDONLY);
  if (null >= 0) {
    ::dup2(null, 0);
    // If descriptor 0 was closed, open itself returns 0; closing it then would take standard input
    // away again.
    if (null != 0) ::close(null);
  }
  // Soft and hard limits are equal, so an unprivileged program cannot raise its own.
  const rlimit limit{bounds.maxFileBytes, bounds.maxFileBytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, SIG_DFL);  // going over the size ends the program
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// A program ended by a signal, such as SIGXFSZ, becomes kFailed with -1; one that exits with 3
// becomes kExited with 3.
BoundedResult Reaped(int status) {
  if (WIFEXITED(status)) return {BoundedEnd::kExited, WEXITSTATUS(status)};
  return {BoundedEnd::kFailed, -1};
}

}  // namespace

BoundedResult RunBounded(const Command& command, const fs::path& directory, const OutputBounds& bounds) {
  std::vector<std::string> words{command.program};
  words.insert(words.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv;
  // argv points into words, which must stay unchanged from here; both are built before the fork,
  // while allocating is still safe.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  if (::access(command.program.c_str(), X_OK) != 0) return {};

  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) RunChild(command.program, argv, directory, bounds);

  // The child's end wakes the poll through its pidfd; without one (an old
  // kernel) the wait wakes only by its deadline.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  int status = 0;
  for (;;) {
    // Does not block, so the directory can be measured while the child runs; a child found ended
    // goes on to the final measurement below.
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) break;
    if (OverBounds(directory, bounds)) {
      ::kill(child, SIGKILL);
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      if (pidfd >= 0) ::close(pidfd);
      return {BoundedEnd::kOverBounds, -1};
    }
    pollfd p{pidfd, POLLIN, 0};
    ::poll(pidfd >= 0 ? &p : nullptr, pidfd >= 0 ? 1 : 0, kMeasureEveryMs);
  }
  if (pidfd >= 0) ::close(pidfd);
  // A tree that went over in the last moments counts as over too.
  if (OverBounds(directory, bounds)) return {BoundedEnd::kOverBounds, -1};
  return Reaped(status);
}

}  // namespace platform
