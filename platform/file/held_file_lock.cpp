// platform/file/held_file_lock.cpp: flock on an open lock file; the
// descriptor is the lock, closed (and so released) by its one owner. A new
// lock file is made nameless (O_TMPFILE), locked, and only then linked under
// its name, which fails like an exclusive create when the name exists.
#include "platform/file/held_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {
namespace {

bool LockNow(int fd, HeldFileLock::Outcome& outcome) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  const int error = errno;
  ::close(fd);
  errno = error;
  outcome = error == EWOULDBLOCK ? HeldFileLock::Outcome::kHeldElsewhere : HeldFileLock::Outcome::kFailed;
  return false;
}

std::filesystem::path DirectoryOf(const std::filesystem::path& path) {
  const std::filesystem::path dir = path.parent_path();
  return dir.empty() ? std::filesystem::path(".") : dir;
}

// A file system without nameless files (or a system without /proc): an
// exclusive create locked at once; the moment between the two is too short
// for a sysop's unlock to matter, and TakeExisting checks the name anyway.
int CreateThenLock(const std::filesystem::path& path, HeldFileLock::Outcome& outcome) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    outcome = errno == EEXIST ? HeldFileLock::Outcome::kHeldElsewhere : HeldFileLock::Outcome::kFailed;
    return -1;
  }
  if (!LockNow(fd, outcome)) {
    ::unlink(path.c_str());
    return -1;
  }
  return fd;
}

}  // namespace

std::optional<HeldFileLock> HeldFileLock::CreateLocked(const std::filesystem::path& path, Outcome& outcome) {
  const std::filesystem::path absolute = std::filesystem::absolute(path);
  int fd = ::open(DirectoryOf(absolute).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) {
    fd = CreateThenLock(absolute, outcome);
    if (fd < 0) return std::nullopt;
    outcome = Outcome::kTaken;
    return HeldFileLock(absolute, fd);
  }
  if (!LockNow(fd, outcome)) return std::nullopt;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, absolute.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EEXIST) {
      outcome = Outcome::kHeldElsewhere;
      return std::nullopt;
    }
    if (error != ENOENT && error != EXDEV && error != EPERM) {
      outcome = Outcome::kFailed;
      return std::nullopt;
    }
    fd = CreateThenLock(absolute, outcome);
    if (fd < 0) return std::nullopt;
  }
  outcome = Outcome::kTaken;
  return HeldFileLock(absolute, fd);
}

std::optional<HeldFileLock> HeldFileLock::TakeExisting(const std::filesystem::path& path, Outcome& outcome) {
  const std::filesystem::path absolute = std::filesystem::absolute(path);
  const int fd = ::open(absolute.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    outcome = errno == ENOENT ? Outcome::kMissing : Outcome::kFailed;
    return std::nullopt;
  }
  if (!LockNow(fd, outcome)) return std::nullopt;
  // The file may have been removed and made anew between the open and the
  // lock: then this lock is on a file nobody will look at again.
  struct stat held {}, named {};
  const bool namedOk = ::fstat(fd, &held) == 0 && ::stat(absolute.c_str(), &named) == 0;
  const bool gone = !namedOk && errno == ENOENT;
  if (!namedOk || held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    ::close(fd);
    outcome = gone ? Outcome::kMissing : Outcome::kHeldElsewhere;
    return std::nullopt;
  }
  outcome = Outcome::kTaken;
  return HeldFileLock(absolute, fd);
}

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
