// platform/file/stream.h: the one owner of a buffered stream.
// Invariants:
//  1. A Stream owns one open stream or none; the destructor closes it.
//  2. Failures leave errno set and print nothing.
// Streams serve the files that are read or appended in pieces (the text
// bodies, the link spool, configuration files); fixed records use File.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "platform/file/file.h"

namespace platform {

class Stream {
 public:
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  Stream(Stream&& other) noexcept : fp_(std::exchange(other.fp_, nullptr)) {}
  Stream& operator=(Stream&& other) noexcept;
  ~Stream();

  // mode is a standard mode string: "rb", "wb", "a+b", "w+b", "r+b".
  static std::optional<Stream> Open(const std::filesystem::path& path, std::string_view mode);

  bool IsOpen() const { return fp_ != nullptr; }
  // Returns the count of bytes read; short only at end of file or on error.
  std::size_t Read(std::span<std::byte> out);
  std::size_t Write(std::span<const std::byte> in);
  // Reads one byte; nullopt at end of file or on error.
  std::optional<unsigned char> GetByte();
  std::optional<std::uint64_t> Seek(std::int64_t offset, SeekOrigin origin);
  std::optional<std::uint64_t> Tell();
  bool AtEnd() const;
  bool Flush();
  // Flushes the stream's buffer and writes the file to the disk.
  bool Sync();
  bool Close();

 private:
  explicit Stream(std::FILE* fp) : fp_(fp) {}
  std::FILE* fp_ = nullptr;
};

}  // namespace platform
