// platform/file/mapped_file.cpp: mmap of a window from the page boundary
// before it, with read advice for one pass from start to end.
#include "platform/file/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace platform {

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    // The old mapping must go before its pointer is overwritten, or nothing could unmap it any
    // more. The self check above keeps an object from dropping its own mapping.
    Release();
    mapping_ = std::exchange(other.mapping_, nullptr);
    mappedSize_ = std::exchange(other.mappedSize_, 0);
    view_ = std::exchange(other.view_, {});
  }
  return *this;
}

MappedFile::~MappedFile() { Release(); }

// A null mapping_ means there is nothing to unmap, as for an empty window or a moved-from object.
// Resetting the fields makes a second call harmless.
void MappedFile::Release() {
  if (mapping_ != nullptr) ::munmap(mapping_, mappedSize_);
  mapping_ = nullptr;
  mappedSize_ = 0;
  view_ = {};
}

std::optional<MappedFile> MappedFile::Open(const std::filesystem::path& path, std::uint64_t offset,
                                           std::size_t length) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  // Covers an empty file too. mmap refuses a length of 0, so an empty window succeeds without a
  // mapping; past this test, fileSize - offset cannot wrap.
  if (offset >= fileSize || length == 0) {
    ::close(fd);
    return MappedFile(nullptr, 0, {});
  }
  const std::size_t shown = static_cast<std::size_t>(std::min<std::uint64_t>(length, fileSize - offset));
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  // mmap takes only page-aligned offsets. With 4096-byte pages, offset 5000 and 100 bytes shown,
  // start is 4096, mappedSize is 904 + 100 = 1004, and the view begins 904 bytes into the mapping.
  const std::uint64_t start = offset - offset % page;
  const std::size_t mappedSize = static_cast<std::size_t>(offset - start) + shown;
  void* mapping = ::mmap(nullptr, mappedSize, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
  ::close(fd);  // the mapping keeps the file's bytes
  if (mapping == MAP_FAILED) return std::nullopt;
  ::madvise(mapping, mappedSize, MADV_SEQUENTIAL);
  const auto* first = static_cast<const std::byte*>(mapping) + (offset - start);
  return MappedFile(mapping, mappedSize, {first, shown});
}

}  // namespace platform
