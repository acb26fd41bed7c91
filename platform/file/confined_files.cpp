// platform/file/confined_files.cpp: opening a caller's file name part by
// part below a directory with openat and O_NOFOLLOW.
#include "platform/file/confined_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

constexpr mode_t kFilePermission = 0644;

// One descriptor, closed at the end of its scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

std::vector<std::string> Parts(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : name) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      continue;
    }
    part.push_back(c);
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The directory that holds the last part, opened part by part; -1 when a
// part is missing, a link or no directory.
int OpenParentOf(const std::filesystem::path& dir, const std::vector<std::string>& parts) {
  Fd at(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (at.Get() < 0) return -1;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const int next = ::openat(at.Get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return -1;
    at.Reset(next);
  }
  return at.Release();
}

// The last part opened with `flags`, refused unless it is a regular file.
int OpenLast(const std::filesystem::path& dir, std::string_view name, int flags) {
  if (ConfinedNameProblem(name)) return -1;
  const std::vector<std::string> parts = Parts(name);
  Fd parent(OpenParentOf(dir, parts));
  if (parent.Get() < 0) return -1;
  // O_NONBLOCK: a planted FIFO must not hang the open before it is refused.
  Fd file(::openat(parent.Get(), parts.back().c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                   kFilePermission));
  if (file.Get() < 0) return -1;
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return file.Release();
}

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

std::optional<std::string> ConfinedNameProblem(std::string_view name) {
  if (name.empty()) return "empty name";
  if (name.front() == '/' || name.front() == '\\') return "absolute name";
  if (name.size() >= 2 && name[1] == ':') return "drive prefix";
  const std::vector<std::string> parts = Parts(name);
  if (parts.empty()) return "empty name";
  for (const std::string& part : parts)
    if (part == "..") return "parent directory";
  return std::nullopt;
}

bool ConfinedFileExists(const std::filesystem::path& dir, std::string_view name) {
  Fd file(OpenLast(dir, name, O_RDONLY));
  return file.Get() >= 0;
}

bool WriteConfinedFile(const std::filesystem::path& dir, std::string_view name, std::string_view bytes,
                       ConfinedWrite how) {
  Fd file(OpenLast(dir, name, O_WRONLY | O_CREAT | (how == ConfinedWrite::kAppend ? O_APPEND : 0)));
  if (file.Get() < 0) return false;
  // Emptied only now that it is known to be a regular file of the directory.
  if (how == ConfinedWrite::kReplace && ::ftruncate(file.Get(), 0) != 0) return false;
  return WriteAll(file.Get(), bytes);
}

std::optional<std::string> ReadConfinedFile(const std::filesystem::path& dir, std::string_view name,
                                            std::size_t limit) {
  Fd file(OpenLast(dir, name, O_RDONLY));
  if (file.Get() < 0) return std::nullopt;
  std::string out;
  char chunk[4096];
  while (out.size() <= limit) {
    const ssize_t n = ::read(file.Get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  if (out.size() > limit + 1) out.resize(limit + 1);
  return out;
}

}  // namespace platform
