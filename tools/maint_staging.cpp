// tools/maint_staging.cpp: the staging directory of a maintenance run: new
// files written and synced beside the store, one rename deciding, then the
// files put in place one by one; a left-over directory finished or removed.
#include "tools/maint_staging.h"

#include <algorithm>
#include <system_error>

#include "platform/file/file_system.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

void Step(const MaintStep& step) {
  if (step) step();
}

// Moves every file of the decided directory over its store file.
std::optional<std::string> PutInPlace(const fs::path& dir, const MaintStep& step) {
  const fs::path ready = dir / kMaintReadyDir;
  const fs::path data = dir / "dat";
  const std::optional<std::vector<std::string>> names = platform::ListDirectory(ready);
  if (!names) return "cannot read " + ready.string();
  std::vector<std::string> sorted = *names;
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& name : sorted) {
    if (!platform::RenameFile(ready / name, data / name)) return "cannot put " + name + " in place";
    Step(step);
  }
  if (!platform::SyncDirectory(data)) return "cannot sync " + data.string();
  std::error_code ec;
  fs::remove(ready, ec);
  if (ec) return "cannot remove " + ready.string();
  platform::SyncDirectory(data);
  Step(step);
  return std::nullopt;
}

}  // namespace

std::optional<StagedFile> StagedFile::Create(const fs::path& path) {
  // Owner-only while it is written: it holds what the old file holds (the
  // users' password hashes, say) before it has that file's permissions.
  std::optional<platform::File> f = platform::File::CreateOwnerOnly(path);
  if (!f) return std::nullopt;
  StagedFile staged(path, std::move(*f));
  staged.buffer_.reserve(kBufferBytes);
  return staged;
}

void StagedFile::Append(std::span<const std::byte> bytes) {
  if (buffer_.size() + bytes.size() > kBufferBytes) Flush();
  if (bytes.size() > kBufferBytes) {
    if (file_.Write(bytes) != bytes.size()) failed_ = true;
    written_ += bytes.size();
    return;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void StagedFile::Flush() {
  if (buffer_.empty()) return;
  if (file_.Write(buffer_) != buffer_.size()) failed_ = true;
  written_ += buffer_.size();
  buffer_.clear();
}

bool StagedFile::Finish() {
  Flush();
  // The new file gets the old one's owner and permissions: the sysop may
  // have kept one of them from other eyes, and a run as root must not leave
  // the board's files to root.
  const fs::path replaced = path_.parent_path().parent_path() / path_.filename();
  if (platform::Exists(replaced) && !file_.TakeAccessOf(replaced)) failed_ = true;
  const bool synced = !failed_ && file_.Sync();
  return file_.Close() && synced;
}

std::optional<std::string> StartStaging(const fs::path& dir) {
  const fs::path tmp = dir / kMaintTmpDir;
  std::error_code ec;
  fs::remove_all(tmp, ec);
  if (ec || !platform::MakeDirectories(tmp)) return "cannot make " + tmp.string();
  return std::nullopt;
}

std::optional<std::string> StageWholeFile(const fs::path& dir, const char* name, std::span<const std::byte> bytes) {
  const fs::path path = dir / kMaintTmpDir / name;
  std::optional<StagedFile> f = StagedFile::Create(path);
  if (!f) return "cannot create " + path.string();
  f->Append(bytes);
  if (!f->Finish()) return "cannot write " + path.string();
  return std::nullopt;
}

std::optional<std::string> CommitStaging(const fs::path& dir, const MaintStep& step) {
  const fs::path tmp = dir / kMaintTmpDir;
  if (!platform::SyncDirectory(tmp)) return "cannot sync " + tmp.string();
  Step(step);
  if (!platform::RenameFile(tmp, dir / kMaintReadyDir)) return "cannot rename " + tmp.string();
  if (!platform::SyncDirectory(dir / "dat")) return "cannot sync " + (dir / "dat").string();
  Step(step);
  return PutInPlace(dir, step);
}

std::optional<std::string> RecoverStaging(const fs::path& dir, LeftOver& what, const MaintStep& step) {
  what = LeftOver::kNone;
  if (platform::Exists(dir / kMaintReadyDir)) {
    what = LeftOver::kFinished;
    if (auto failed = PutInPlace(dir, step)) return failed;
  }
  const fs::path tmp = dir / kMaintTmpDir;
  if (platform::Exists(tmp)) {
    if (what == LeftOver::kNone) what = LeftOver::kRolledBack;
    std::error_code ec;
    fs::remove_all(tmp, ec);
    if (ec) return "cannot remove " + tmp.string();
    platform::SyncDirectory(dir / "dat");
  }
  return std::nullopt;
}

}  // namespace tools
