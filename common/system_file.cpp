// common/system_file.cpp: the start-up reads and the saves of "dat/system.dat"
// for kvix and toss. A failed read ends the run with that program's own text
// and exit code, so no caller ever sees a partial record or GIT.
#include "common/system_file.h"

#include <cassert>
#include <string>

#include "common/fatal_report.h"
#include "common/file_access.h"
#include "common/lock_files.h"
#include "common/memory.h"
#include "platform/file/file_system.h"

namespace common {
namespace {

// Reads and writes the system file as one fixed-size record with the GIT table behind it. The kvix
// path opens the file itself and tests each step so that it can print its own messages, then
// stamps the record and reads the GIT. The toss path uses the shared file helpers and takes the
// record alone; LoadGit fetches the table in a separate step. Both paths check DataVersion before
// they return a record. Saves go through SaveSystem, and SaveSys also decides whether the dirty
// mark may be removed.
constexpr int kTossVersionExit = 1;
// Lines quoted by the start-up's internal errors.
constexpr int kRecordReadLine = 171;
constexpr int kGitReadLine = 196;

std::filesystem::path SystemPath() { return std::filesystem::path(kSystemFile); }

[[noreturn]] void RefuseKvix(const std::string& text) {
  CurrentPolicy().output(text);
  ExitThroughPolicy(kKvixStoreExit);
}

[[noreturn]] void InternalKvix(std::string_view message, int line) {
  ReportInternalError("init", message, "init", line);
  ExitThroughPolicy(kKvixStoreExit);
}

}  // namespace

bool SystemFileExists() { return platform::Exists(SystemPath()); }

LoadedSystem LoadSystemForKvix() {
  std::optional<platform::File> file = platform::File::Open(SystemPath(), OpenMode::kReadWrite);
  if (!file) RefuseKvix("%%% Could not open SYSTEM.DAT.\n");
  std::array<std::byte, kSystemRecordSize> raw{};
  if (file->ReadAt(0, raw) != raw.size()) InternalKvix("Error reading SYSTEM.DAT", kRecordReadLine);
  LoadedSystem loaded{DecodeSystem(raw), Git{}};
  // This check must come before the stamping, because StampAtKvixStart sets DataVersion to the
  // supported value and would hide a mismatch.
  if (loaded.record.DataVersion != kDataVersion)
    RefuseKvix("Data version " + std::to_string(loaded.record.DataVersion) + " not supported, v" +
               std::to_string(kDataVersion) + "-v" + std::to_string(kDataVersion) +
               " is required.\n");
  // Changes only the copy in memory; the file keeps its old stamps and flags until SaveSystem
  // runs.
  StampAtKvixStart(loaded.record);
  std::optional<Git> git = ReadGit(*file, loaded.record.GitCapacity);
  if (!git) InternalKvix("Unable to read GIT", kGitReadLine);
  loaded.git = std::move(*git);
  Close(std::move(*file));
  return loaded;
}

SystemRecord LoadSystemForToss() {
  File file = Open(SystemPath(), OpenMode::kReadOnly);
  std::array<std::byte, kSystemRecordSize> raw{};
  Get(file, raw, 0);
  Close(std::move(file));
  SystemRecord record = DecodeSystem(raw);
  if (record.DataVersion != kDataVersion) {
    CurrentPolicy().output("%%% Unsupported version of datafiles.\r\n");
    ExitThroughPolicy(kTossVersionExit);
  }
  return record;
}

// The table's length is not stored with it, so the capacity must come from a record decoded
// earlier. At 4 bytes an entry, capacity 400 asks for 1600 bytes. A short read gives nullopt, and
// the caller picks the message and exit code.
std::optional<Git> ReadGit(platform::File& file, std::size_t capacity) {
  std::vector<std::byte> bytes = Malloc(capacity * kGitEntrySize);
  if (file.ReadAt(kGitOffset, bytes) != bytes.size()) return std::nullopt;
  return Git::Decode(bytes);
}

Git LoadGit(const SystemRecord& record) {
  File file = Open(SystemPath(), OpenMode::kReadOnly);
  std::optional<Git> git = ReadGit(file, record.GitCapacity);
  if (!git) {
    const FatalPolicy& p = CurrentPolicy();
    ReportInternalError("LoadGit", "Unable to read GIT", p.fileModule, p.get.line);
    ExitThroughPolicy(p.get.exitCode);
  }
  Close(std::move(file));
  return std::move(*git);
}

void SaveSystem(const SystemRecord& record, const Git* git) {
  File file = Open(SystemPath(), OpenMode::kWriteOnly);
  Put(file, EncodeSystem(record), 0);
  if (git != nullptr) {
    assert(git->Capacity() == record.GitCapacity && "GIT and record disagree on capacity");
    // Write takes no offset, so the position is set here to the first byte behind the record.
    Lseek(file, static_cast<std::int64_t>(kGitOffset), SeekOrigin::kStart);
    Write(file, git->Encode());
  }
  Close(std::move(file));
}

bool SaveSys(const SystemRecord& record, std::uint32_t nextTextOfGit) {
  // The record is saved even when the counters disagree; only the dirty mark and the result depend
  // on the comparison below.
  SaveSystem(record, nullptr);
  if (record.NextText == nextTextOfGit) {
    ClearDirty();
    return true;
  }
  CurrentPolicy().output("%%% SaveSys error, git not updated.\r\n");
  return false;
}

// Changes memory only, so the caller still has to save both. With TextCount 5 and NextText 9,
// entry 5 gets number 9, the counters become 6 and 10, and 5 is returned.
std::size_t AssignNewText(SystemRecord& record, Git& git) {
  assert(CanStoreText(record) && "store full: the caller checks CanStoreText");
  const std::size_t index = record.TextCount;
  git.Set(index, record.NextText);
  ++record.TextCount;
  ++record.NextText;
  return index;
}

}  // namespace common
