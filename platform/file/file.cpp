// platform/file/file.cpp: descriptor operations over POSIX calls.
// Every call is repeated on EINTR and transfers loop over partial results;
// nothing here prints, and a failure leaves errno as the call set it.
#include "platform/file/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Opens descriptors through one helper and hands each to a File, which holds it until it is
// closed, moved from or destroyed. The factories choose flags and permission bits and give nullopt
// when the open fails. Read and Write share the descriptor's position with Seek, while ReadAt and
// WriteAt carry their own offset. Transfers return a byte count, so the caller must compare it
// with the size asked for to notice a short one.
constexpr mode_t kReadWritePermission = 0666;  // the umask narrows it as the sysop wants
constexpr mode_t kOwnerOnlyPermission = 0600;

int OpenFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kReadOnly: return O_RDONLY;
    case OpenMode::kWriteOnly: return O_WRONLY;
    case OpenMode::kReadWrite: return O_RDWR;
    case OpenMode::kWriteCreate: return O_WRONLY | O_CREAT;
  }
  // Reached only by a value outside the enumerators; it neither creates nor changes a file.
  return O_RDONLY;
}

int Whence(SeekOrigin origin) {
  switch (origin) {
    case SeekOrigin::kStart: return SEEK_SET;
    case SeekOrigin::kCurrent: return SEEK_CUR;
    case SeekOrigin::kEnd: return SEEK_END;
  }
  return SEEK_SET;
}

int OpenFd(const std::filesystem::path& path, int flags, mode_t permission = kReadWritePermission) {
  int fd;
  do {
    // O_CLOEXEC is set in the open itself, leaving no gap in which a program started by another
    // thread could inherit the descriptor. The permission counts only when O_CREAT makes a new
    // file.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, permission);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number as if it
  // were open.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<File> File::Open(const std::filesystem::path& path, OpenMode mode) {
  const int fd = OpenFd(path, OpenFlags(mode));
  if (fd < 0) return std::nullopt;
  return File(fd);
}

std::optional<File> File::Create(const std::filesystem::path& path) {
  const int fd = OpenFd(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return std::nullopt;
  return File(fd);
}

std::optional<File> File::CreateOwnerOnly(const std::filesystem::path& path) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a link, so a link's target is
  // not truncated.
  const int fd = OpenFd(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, kOwnerOnlyPermission);
  if (fd < 0) return std::nullopt;
  // Owned from here on, so the early return below closes the descriptor.
  File f(fd);
  // A file left there before keeps its old bits through O_TRUNC.
  if (::fchmod(fd, kOwnerOnlyPermission) != 0) return std::nullopt;
  return f;
}

bool File::TakeAccessOf(const std::filesystem::path& model, std::filesystem::perms allowed) {
  struct stat st {};
  if (::stat(model.c_str(), &st) != 0) return false;
  // The owner first: a change of owner may clear set-id bits that fchmod
  // then puts back.
  if (::fchown(fd_, st.st_uid, st.st_gid) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
  // The mask 07777 drops the file type and keeps the permission, set-id and sticky bits. A model
  // of 0644 with 0600 allowed gives 0600; the umask plays no part in fchmod.
  const mode_t bits = st.st_mode & static_cast<mode_t>(allowed) & 07777;
  return ::fchmod(fd_, bits) == 0;
}

std::optional<File> File::CreateExclusive(const std::filesystem::path& path) {
  // O_EXCL joins the test for existence and the creation into one step, so of two processes racing
  // for the name only one succeeds.
  const int fd = OpenFd(path, O_RDWR | O_CREAT | O_EXCL);
  if (fd < 0) return std::nullopt;
  return File(fd);
}

std::size_t File::Read(std::span<std::byte> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd_, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // End of file (0) and an error (-1) both stop here, and the bytes already read still count.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t File::Write(std::span<const std::byte> in) {
  std::size_t done = 0;
  while (done < in.size()) {
    const ssize_t n = ::write(fd_, in.data() + done, in.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t File::ReadAt(std::uint64_t offset, std::span<std::byte> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // The offset advances with the bytes done: of 100 bytes asked at 4096, a first transfer of 60
    // leaves 40 to read at 4156.
    const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t File::WriteAt(std::uint64_t offset, std::span<const std::byte> in) {
  std::size_t done = 0;
  while (done < in.size()) {
    const ssize_t n = ::pwrite(fd_, in.data() + done, in.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::optional<std::uint64_t> File::Seek(std::int64_t offset, SeekOrigin origin) {
  // A position beyond the end is accepted and does not by itself lengthen the file; one before the
  // start fails.
  const off_t at = ::lseek(fd_, static_cast<off_t>(offset), Whence(origin));
  if (at < 0) return std::nullopt;
  return static_cast<std::uint64_t>(at);
}

std::optional<std::uint64_t> File::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool File::Truncate(std::uint64_t size) {
  int rc;
  do {
    // The current position stays where it was, even when the file is cut below it.
    rc = ::ftruncate(fd_, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool File::Sync() { return ::fsync(fd_) == 0; }

bool File::Close() {
  // Emptied before the close, so the destructor cannot close the same number again after another
  // open has reused it.
  const int fd = std::exchange(fd_, -1);
  if (fd < 0) {
    errno = EBADF;
    return false;
  }
  // Linux releases the descriptor even when close reports an error, so no retry.
  return ::close(fd) == 0;
}

}  // namespace platform
