// platform/file/mapped_file.h: a window of a file mapped into memory, read
// only, for a pass that reads every byte once (the text search over every
// body) without copying it through a buffer of its own.
// Invariants:
//  1. A MappedFile either owns exactly one mapping, whose view is the
//     window's bytes as the file held them when it was opened, or is empty
//     (moved from); the destructor unmaps what it owns.
//  2. The view never reaches past the file's end as it was at Open: a window
//     that starts at or past the end is empty.
#pragma once

#include <cstddef>
#include <cstdint>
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
      : mapping_(std::exchange(other.mapping_, nullptr)),
        mappedSize_(std::exchange(other.mappedSize_, 0)),
        view_(std::exchange(other.view_, {})) {}
  MappedFile& operator=(MappedFile&& other) noexcept;
  ~MappedFile();

  // Bytes `offset` to `offset + length` of the file (fewer at its end).
  // nullopt (errno set) when the file cannot be opened or mapped.
  static std::optional<MappedFile> Open(const std::filesystem::path& path, std::uint64_t offset,
                                        std::size_t length);

  std::span<const std::byte> Bytes() const { return view_; }

 private:
  MappedFile(void* mapping, std::size_t mappedSize, std::span<const std::byte> view)
      : mapping_(mapping), mappedSize_(mappedSize), view_(view) {}
  void Release();

  void* mapping_ = nullptr;  // from a page boundary at or before the window
  std::size_t mappedSize_ = 0;
  std::span<const std::byte> view_;
};

}  // namespace platform
