// tools/system_settings_file.cpp: reading "dat/system.dat" whole for the setup
// program; the GIT behind the record is kept as bytes, so a write gives it back
// unchanged.
#include "tools/system_settings_file.h"

#include <vector>

#include "common/system_file.h"
#include "platform/file/file.h"
#include "platform/file/file_system.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

// Fills `out` with the file's bytes and returns nullopt, or returns the error text. The size is
// taken first, so a read that brings fewer bytes is a failure and not a buffer with a tail of
// zeros.
std::optional<std::string> ReadWhole(const fs::path& path, std::vector<std::byte>& out) {
  std::optional<platform::File> f = platform::File::Open(path, platform::OpenMode::kReadOnly);
  if (!f) return path.string() + " cannot be opened";
  const std::optional<std::uint64_t> size = f->Size();
  if (!size) return path.string() + " cannot be read";
  out.resize(static_cast<std::size_t>(*size));
  if (f->ReadAt(0, out) != out.size()) return path.string() + " cannot be read";
  return std::nullopt;
}

}  // namespace

ReadResult ReadSystemImage(const fs::path& dir) {
  const fs::path path = dir / common::kSystemFile;
  std::vector<std::byte> bytes;
  if (auto failed = ReadWhole(path, bytes)) return {std::nullopt, *failed};
  // Must come before the copy of the rest: the unsigned subtraction there would wrap around for a
  // shorter file. A file of exactly the record's size passes and gives an empty `rest`.
  if (bytes.size() < common::kSystemRecordSize)
    return {std::nullopt, path.string() + " is shorter than a system record"};
  SystemImage image{common::DecodeSystem(bytes), {}};
  if (image.record.DataVersion != common::kDataVersion)
    return {std::nullopt, path.string() + " has data version " + std::to_string(image.record.DataVersion) +
                              ", not " + std::to_string(common::kDataVersion)};
  // Copied by pointer and length, so zero bytes in the GIT do not end the string early.
  image.rest.assign(reinterpret_cast<const char*>(bytes.data()) + common::kSystemRecordSize,
                    bytes.size() - common::kSystemRecordSize);
  return {std::move(image), {}};
}

}  // namespace tools
