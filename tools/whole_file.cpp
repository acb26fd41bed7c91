// A store file read whole, for the setup commands that change a few bytes of
// it and write it back beside itself. What holds in it is stated in
// whole_file.h.
#include "tools/whole_file.h"

#include "platform/file/file.h"

namespace tools {

std::optional<std::vector<std::byte>> ReadWholeFile(const std::filesystem::path& path) {
  std::optional<platform::File> f = platform::File::Open(path, platform::OpenMode::kReadOnly);
  const std::optional<std::uint64_t> size = f ? f->Size() : std::nullopt;
  if (!size) return std::nullopt;
  std::vector<std::byte> bytes(*size);
  if (f->ReadAt(0, bytes) != bytes.size()) return std::nullopt;
  return bytes;
}

}  // namespace tools
