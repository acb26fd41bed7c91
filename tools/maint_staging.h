// tools/maint_staging.h: how a maintenance run replaces many store files so
// that a kill at any moment leaves a store the next run can finish.
//
// The new files are written into "dat/maint.tmp/" beside the old ones and
// synced one by one. When every one of them is complete, the directory is
// renamed to "dat/maint.ready/" (one atomic step, synced): from then on the
// new store is decided. Each file is then renamed over its old one, and the
// empty directory removed.
//
// Invariants (while "maint.lck" is held or left by a killed run):
//  1. No store file in "dat/" changes before "dat/maint.ready/" exists, so
//     without it the store on disk is the old one, untouched.
//  2. "dat/maint.ready/" holds only complete, synced files; a file that is
//     no longer in it has been put in place already. Putting the rest in
//     place again (FinishStaged) is therefore always right and always ends
//     with the new store.
//  3. A "dat/maint.tmp/" left by a killed run is never used: it is removed.
//  4. A new file has the permissions of the file it replaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file/file.h"

namespace tools {

inline constexpr char kMaintTmpDir[] = "dat/maint.tmp";
inline constexpr char kMaintReadyDir[] = "dat/maint.ready";

// Called at every step that changes something on disk; tests stop the run
// there to prove that every such point can be recovered from.
using MaintStep = std::function<void()>;

// One new file of the staging directory, written through a buffer.
class StagedFile {
 public:
  static std::optional<StagedFile> Create(const std::filesystem::path& path);
  StagedFile(StagedFile&&) = default;
  StagedFile& operator=(StagedFile&&) = default;

  void Append(std::span<const std::byte> bytes);
  std::uint64_t Offset() const { return written_ + buffer_.size(); }
  // Writes what is buffered, syncs and closes; false when any write failed.
  [[nodiscard]] bool Finish();

 private:
  StagedFile(std::filesystem::path path, platform::File file) : path_(std::move(path)), file_(std::move(file)) {}
  void Flush();
  std::filesystem::path path_;
  platform::File file_;
  std::vector<std::byte> buffer_;
  std::uint64_t written_ = 0;
  bool failed_ = false;
};

// A fresh, empty staging directory in dir (a left-over one is removed).
[[nodiscard]] std::optional<std::string> StartStaging(const std::filesystem::path& dir);
// Writes a whole file into the staging directory and syncs it.
[[nodiscard]] std::optional<std::string> StageWholeFile(const std::filesystem::path& dir, const char* name,
                                                         std::span<const std::byte> bytes);
// Renames the complete staging directory to "dat/maint.ready" (the point of
// no return) and puts every file in place.
[[nodiscard]] std::optional<std::string> CommitStaging(const std::filesystem::path& dir, const MaintStep& step);

enum class LeftOver { kNone, kRolledBack, kFinished };
// What a killed run left: finishes a decided replacement, removes an
// undecided one. The failure text, if it could not.
[[nodiscard]] std::optional<std::string> RecoverStaging(const std::filesystem::path& dir, LeftOver& what,
                                                         const MaintStep& step);

}  // namespace tools
