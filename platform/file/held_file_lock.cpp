// platform/file/held_file_lock.cpp: flock on an open lock file; the
// descriptor is the lock, closed (and so released) by its one owner.
#include "platform/file/held_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::optional<HeldFileLock> HeldFileLock::Take(const std::filesystem::path& path, Outcome& outcome,
                                               bool& existed) {
  existed = ::access(path.c_str(), F_OK) == 0;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    outcome = Outcome::kFailed;
    return std::nullopt;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    outcome = error == EWOULDBLOCK ? Outcome::kHeldElsewhere : Outcome::kFailed;
    return std::nullopt;
  }
  outcome = Outcome::kTaken;
  return HeldFileLock(path, fd);
}

HeldFileLock::~HeldFileLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool HeldFileLock::RemoveAndRelease() {
  const bool removed = ::unlink(path_.c_str()) == 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return removed;
}

}  // namespace platform
