// tools/system_settings_file.cpp
#include "tools/system_settings_file.h"

#include <vector>

#include "common/lock_files.h"
#include "common/system_file.h"
#include "platform/file/file.h"
#include "platform/file/file_system.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

// Holds "KVIX.LCK" for the time of a write; removes it however the write ends.
class ProgramLockHold {
 public:
  explicit ProgramLockHold(fs::path path) : path_(std::move(path)) {
    held_ = platform::File::CreateExclusive(path_).has_value();
  }
  ~ProgramLockHold() {
    if (held_) platform::RemoveFile(path_);
  }
  bool Held() const { return held_; }

 private:
  fs::path path_;
  bool held_ = false;
};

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
  if (bytes.size() < common::kSystemRecordSize)
    return {std::nullopt, path.string() + " is shorter than a system record"};
  SystemImage image{common::DecodeSystem(bytes), {}};
  if (image.record.DataVersion != common::kDataVersion)
    return {std::nullopt, path.string() + " has data version " + std::to_string(image.record.DataVersion) +
                              ", not " + std::to_string(common::kDataVersion)};
  image.rest.assign(reinterpret_cast<const char*>(bytes.data()) + common::kSystemRecordSize,
                    bytes.size() - common::kSystemRecordSize);
  return {std::move(image), {}};
}

std::optional<std::string> ReplaceSystemImage(const fs::path& dir, const SystemImage& image) {
  if (platform::Exists(dir / common::kMaintLockFile))
    return "the maintenance program is working (maint.lck is present); nothing was written";
  ProgramLockHold lock(dir / common::kProgramLockFile);
  if (!lock.Held())
    return "the board or the tosser is running (KVIX.LCK is present); nothing was written";

  const fs::path target = dir / common::kSystemFile;
  const fs::path fresh = target.string() + ".new";
  const auto record = common::EncodeSystem(image.record);
  std::optional<platform::File> f = platform::File::Create(fresh);
  if (!f) return "cannot create " + fresh.string();
  const std::span<const std::byte> rest(reinterpret_cast<const std::byte*>(image.rest.data()), image.rest.size());
  const bool written = f->Write(record) == record.size() && f->Write(rest) == rest.size() && f->Sync();
  if (!f->Close() || !written) {
    platform::RemoveFile(fresh);
    return "cannot write " + fresh.string() + "; the old settings are unchanged";
  }
  if (!platform::RenameFile(fresh, target)) {
    platform::RemoveFile(fresh);
    return "cannot replace " + target.string() + "; the old settings are unchanged";
  }
  platform::SyncDirectory(target.parent_path());
  return std::nullopt;
}

}  // namespace tools
