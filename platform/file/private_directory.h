// platform/file/private_directory.h: a directory of this process alone, for
// files handed to another program (an editor) and read back from it, and the
// plain file operations such files need.
//
// Invariants:
//  1. A PrivateDirectory is created fresh (a new, unique name) with mode
//     0700, so no other user can plant or read anything in it, and it is
//     removed with everything in it when its owner ends.
//  2. WriteFreshFile never writes through a link or into a file someone else
//     prepared: what is there is removed, and the file is created anew with
//     O_EXCL and O_NOFOLLOW, readable by its owner alone.
//  3. ReadRegularFile reads only a regular file and never follows a link.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class PrivateDirectory {
 public:
  // A new directory "<prefix>XXXXXX" under `parent`; nullopt (errno set)
  // when it cannot be made.
  static std::optional<PrivateDirectory> Create(const std::filesystem::path& parent, std::string_view prefix);

  PrivateDirectory(PrivateDirectory&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  PrivateDirectory& operator=(PrivateDirectory&&) = delete;
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  ~PrivateDirectory();

  const std::filesystem::path& Path() const { return path_; }

 private:
  explicit PrivateDirectory(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

bool WriteFreshFile(const std::filesystem::path& path, std::string_view bytes);

// At most `limit` + 1 bytes (so the caller sees that there was more);
// nullopt when the file is missing, not regular, a link or unreadable.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t limit);

}  // namespace platform
