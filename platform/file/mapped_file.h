// platform/file/mapped_file.h: a whole file mapped into memory, read only,
// for a pass that reads every byte once (the text search over every body)
// without copying it through a buffer.
// Invariants:
//  1. A MappedFile either owns exactly one mapping, whose view is the file's
//     bytes as they were when it was opened, or is empty (moved from); the
//     destructor unmaps what it owns.
//  2. Bytes appended to the file after Open are not in the view; the caller
//     reads only what was there before.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>

namespace platform {

class MappedFile {
 public:
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  MappedFile& operator=(MappedFile&& other) noexcept;
  ~MappedFile();

  // nullopt (errno set) when the file cannot be opened or mapped. An empty
  // file gives an empty view.
  static std::optional<MappedFile> Open(const std::filesystem::path& path);

  std::span<const std::byte> Bytes() const { return {static_cast<const std::byte*>(data_), size_}; }

 private:
  MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
  void Release();

  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace platform
