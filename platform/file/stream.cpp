// platform/file/stream.cpp: buffered streams over the C library.
// A Stream owns its FILE and closes it; failures leave errno set and print
// nothing.
#include "platform/file/stream.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace platform {
namespace {

// Wraps a C FILE pointer: Open yields a Stream, and reads, writes and seeks then share its one
// buffer and position. Closing, or moving from a Stream, leaves a null pointer, and the I/O calls
// don't test for that, so they need an open stream.
int Whence(SeekOrigin origin) {
  switch (origin) {
    case SeekOrigin::kStart: return SEEK_SET;
    case SeekOrigin::kCurrent: return SEEK_CUR;
    case SeekOrigin::kEnd: return SEEK_END;
  }
  return SEEK_SET;
}

}  // namespace

Stream& Stream::operator=(Stream&& other) noexcept {
  if (this != &other) {
    if (fp_ != nullptr) std::fclose(fp_);
    fp_ = std::exchange(other.fp_, nullptr);
  }
  return *this;
}

Stream::~Stream() {
  if (fp_ != nullptr) std::fclose(fp_);
}

std::optional<Stream> Stream::Open(const std::filesystem::path& path, std::string_view mode) {
  // "e": close on exec, so children started by the board never inherit store files.
  const std::string fullMode = std::string(mode) + "e";
  std::FILE* fp = std::fopen(path.c_str(), fullMode.c_str());
  if (fp == nullptr) return std::nullopt;
  return Stream(fp);
}

std::size_t Stream::Read(std::span<std::byte> out) {
  return std::fread(out.data(), 1, out.size(), fp_);
}

std::size_t Stream::Write(std::span<const std::byte> in) {
  return std::fwrite(in.data(), 1, in.size(), fp_);
}

std::optional<unsigned char> Stream::GetByte() {
  const int c = std::fgetc(fp_);
  if (c == EOF) return std::nullopt;
  // c stays an int until EOF is ruled out, so a data byte 0xFF comes back as 255 and not as the
  // end.
  return static_cast<unsigned char>(c);
}

std::optional<std::uint64_t> Stream::Seek(std::int64_t offset, SeekOrigin origin) {
  if (::fseeko(fp_, static_cast<off_t>(offset), Whence(origin)) != 0) return std::nullopt;
  return Tell();
}

std::optional<std::uint64_t> Stream::Tell() {
  const off_t at = ::ftello(fp_);
  if (at < 0) return std::nullopt;
  return static_cast<std::uint64_t>(at);
}

bool Stream::AtEnd() const {
  // The end flag is set only by a read that hits the end, so one byte is tried and pushed back. A
  // read error also counts as the end.
  if (std::feof(fp_)) return true;
  const int c = std::fgetc(fp_);
  if (c == EOF) return true;
  std::ungetc(c, fp_);
  return false;
}

bool Stream::Flush() { return std::fflush(fp_) == 0; }

bool Stream::Sync() {
  // fsync sees only what the kernel has, so the buffer must go down first.
  if (std::fflush(fp_) != 0) return false;
  return ::fsync(::fileno(fp_)) == 0;
}

bool Stream::Close() {
  // Emptied before fclose, so the destructor can't close it again even when fclose fails.
  std::FILE* fp = std::exchange(fp_, nullptr);
  if (fp == nullptr) {
    errno = EBADF;
    return false;
  }
  return std::fclose(fp) == 0;
}

}  // namespace platform
