// platform/file/file.h: the one owner of an operating-system file descriptor.
// Invariants:
//  1. A File either owns exactly one open descriptor or is empty (moved from,
//     closed); the destructor closes what it owns, so no descriptor leaks on
//     any path, including the fatal-report exit of the store layer.
//  2. Every operation that fails leaves errno holding the system's error
//     number, so the caller can quote the system's text; no operation prints.
//  3. Transfers loop over partial reads and writes and EINTR: a result shorter
//     than asked means end of file (reads) or a real failure (writes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>

namespace platform {

// The open modes the store uses, named by effect. Files are always binary.
enum class OpenMode {
  kReadOnly,
  kWriteOnly,
  kReadWrite,
  kWriteCreate,  // write only, created with read/write permission when missing
};

enum class SeekOrigin { kStart, kCurrent, kEnd };

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  File& operator=(File&& other) noexcept;
  ~File();

  // Opens an existing file (or, with kWriteCreate, creates a missing one).
  static std::optional<File> Open(const std::filesystem::path& path, OpenMode mode);
  // Creates the file or truncates an existing one, read/write permission, write only.
  static std::optional<File> Create(const std::filesystem::path& path);
  // Creates the file only when it does not exist yet (read and write); fails
  // with EEXIST otherwise. The building block of lock files.
  static std::optional<File> CreateExclusive(const std::filesystem::path& path);
  // Creates the file or truncates an existing one, write only, readable and
  // writable by its owner alone from the first moment: no other user can
  // open it while it is written, whatever the umask.
  static std::optional<File> CreateOwnerOnly(const std::filesystem::path& path);

  bool IsOpen() const { return fd_ >= 0; }

  // Reads up to out.size() bytes at the current position; returns the count
  // read (short only at end of file or on an error, errno then set).
  std::size_t Read(std::span<std::byte> out);
  // Writes all of in at the current position; returns the count written.
  std::size_t Write(std::span<const std::byte> in);
  // Positioned forms; they leave the current position alone.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> out);
  std::size_t WriteAt(std::uint64_t offset, std::span<const std::byte> in);

  // Moves the current position; returns the new position from the start.
  std::optional<std::uint64_t> Seek(std::int64_t offset, SeekOrigin origin);
  std::optional<std::uint64_t> Size() const;
  // Cuts or extends the file to size bytes (new bytes are zero).
  bool Truncate(std::uint64_t size);
  // Writes the file's data and metadata to the disk.
  bool Sync();
  // Gives this file the owner and group of the file at `model` as far as this
  // process may (root hands it to anyone, a user only to a group he is in),
  // then model's permission bits narrowed to `allowed`. False (errno set)
  // when model cannot be examined or the bits cannot be set; an owner that
  // may not be given is no failure.
  bool TakeAccessOf(const std::filesystem::path& model,
                    std::filesystem::perms allowed = std::filesystem::perms::mask);
  // Closes now and reports whether the close succeeded; the File is empty after.
  bool Close();

 private:
  explicit File(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform
