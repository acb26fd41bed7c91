// platform/file/private_directory.cpp: a fresh 0700 directory and files
// created in it without following links.
#include "platform/file/private_directory.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <vector>

namespace platform {
namespace {

constexpr mode_t kOwnerOnly = 0600;

// write may take fewer bytes than it was given, so the rest is offered again until none is left.
// An interrupted call is repeated; a result of 0 counts as failure, so the loop cannot spin
// without progress.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<PrivateDirectory> PrivateDirectory::Create(const std::filesystem::path& parent,
                                                         std::string_view prefix) {
  std::string name = (parent / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp writes the chosen name over the six X's in place, so it needs a writable buffer that
  // ends in a zero byte.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return std::nullopt;  // mkdtemp makes it 0700
  return PrivateDirectory(std::filesystem::path(buffer.data()));
}

PrivateDirectory::~PrivateDirectory() {
  // The move constructor clears the source's path, so only the last owner removes the directory.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);  // remove_all does not follow links inside
}

bool WriteFreshFile(const std::filesystem::path& path, std::string_view bytes) {
  // unlink removes a link itself, not what it points to. A missing name is fine; O_EXCL below then
  // fails if the name has come back in between.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnly);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  // close comes first so that it runs even after a failed write, and its own error also makes the
  // result false.
  return ::close(fd) == 0 && written;
}

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t limit) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer. The type is then checked on
  // the open descriptor, so swapping the name afterwards changes nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  char chunk[4096];
  // Reads whole chunks until the limit is passed: with a limit of 5000, two full chunks give 8192
  // bytes, cut to 5001 below.
  while (out.size() <= limit) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (out.size() > limit + 1) out.resize(limit + 1);
  return out;
}

}  // namespace platform
