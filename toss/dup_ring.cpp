// toss/dup_ring.cpp: reading, looking up and writing the duplicate ring; see
// dup_ring.h for the file layout and what holds between calls.
#include "toss/dup_ring.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

#include "platform/file/byte_order.h"
#include "common/crc16.h"
#include "common/rot_sum.h"

namespace toss {
namespace {

// Lets FilePtr close its file on every early return. unique_ptr doesn't call it for a null
// pointer, so a failed fopen is fine.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

constexpr std::size_t kKeySize = 6;

}  // namespace

DupKey MakeDupKey(std::span<const std::byte, kNameBlockSize> nameBlock, std::uint16_t conference) {
  return {common::Crc16(nameBlock), common::RotSum(nameBlock), conference};
}

// Starts from empty lists, so a ring can be loaded again. A file shorter than its count is no
// error: with 3 keys promised and 14 bytes read, the two whole keys are kept and the last two
// bytes dropped.
bool DupRing::LoadDups(const std::filesystem::path& path) {
  path_ = path;
  fileKeys_.clear();
  runKeys_.clear();
  all_.Clear();
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    FilePtr created(std::fopen(path.c_str(), "wb"));
    return created != nullptr;
  }
  std::byte countBytes[2];
  if (std::fread(countBytes, 1, 2, file.get()) < 2) return true;
  const std::size_t count = platform::GetU16(countBytes, 0);
  std::vector<std::byte> keys(count * kKeySize);
  const std::size_t got = std::fread(keys.data(), 1, keys.size(), file.get());
  for (std::size_t i = 0; i + kKeySize <= got; i += kKeySize) {
    const DupKey k{platform::GetU16(keys, i), platform::GetU16(keys, i + 2),
                   platform::GetU16(keys, i + 4)};
    fileKeys_.push_back(k);
    all_.Insert(Packed(k));
  }
  return true;
}

// One Insert both asks and adds, so asking twice about a new key gives false, then true. A message
// that is not stored afterwards needs Forget.
bool DupRing::IsDup(const DupKey& key) {
  if (!all_.Insert(Packed(key))) return true;
  runKeys_.push_back(key);
  return false;
}

// Searches this run's unsaved keys from the newest back, where the key most likely is. Keys
// already written by SaveProgress are left alone.
void DupRing::Forget(const DupKey& key) {
  const auto it = std::find(runKeys_.rbegin(), runKeys_.rend(), key);
  if (it == runKeys_.rend()) return;
  // Turns the reverse iterator into a forward one on the same element; it.base() alone would point
  // one past it.
  runKeys_.erase(std::next(it).base());
  all_.Erase(Packed(key));
}

bool DupRing::SaveProgress() {
  if (runKeys_.empty()) return true;
  const std::size_t fromRun = std::min(runKeys_.size(), kDupRingCapacity);
  // The run's keys go first and the file's fill what room is left: with 10000 in the file and 300
  // new, 9700 stay and the oldest 300 drop out.
  const std::size_t fromFile = std::min(fileKeys_.size(), kDupRingCapacity - fromRun);
  std::vector<std::byte> out(2 + (fromFile + fromRun) * kKeySize);
  platform::PutU16(out, 0, static_cast<std::uint16_t>(fromFile + fromRun));
  std::size_t at = 2;
  const auto put = [&](const DupKey& k) {
    platform::PutU16(out, at, k.crc);
    platform::PutU16(out, at + 2, k.sum);
    platform::PutU16(out, at + 4, k.conference);
    at += kKeySize;
  };
  for (std::size_t i = fileKeys_.size() - fromFile; i < fileKeys_.size(); ++i) put(fileKeys_[i]);
  for (std::size_t i = runKeys_.size() - fromRun; i < runKeys_.size(); ++i) put(runKeys_[i]);
  std::filesystem::path fresh = path_;
  fresh += ".new";
  {
    FilePtr file(std::fopen(fresh.c_str(), "wb"));
    if (!file) return false;
    if (std::fwrite(out.data(), 1, out.size(), file.get()) != out.size()) return false;
    // Buffered bytes may fail to reach the disk until the close, so its result is checked before
    // the rename. release() keeps FilePtr from closing again.
    if (std::fclose(file.release()) != 0) return false;
  }
  std::error_code ec;
  std::filesystem::rename(fresh, path_, ec);
  if (ec) return false;
  // The lookup set keeps every key of the run, also those the file had no
  // room for, so a copy later in the run is still found.
  fileKeys_.erase(fileKeys_.begin(), fileKeys_.end() - static_cast<std::ptrdiff_t>(fromFile));
  fileKeys_.insert(fileKeys_.end(), runKeys_.end() - static_cast<std::ptrdiff_t>(fromRun),
                   runKeys_.end());
  // Reached after the rename alone: on any failure above, the run's keys stay and a later call can
  // try again.
  runKeys_.clear();
  return true;
}

bool DupRing::SaveDups() {
  // On failure the keys are kept, not released.
  if (!SaveProgress()) return false;
  fileKeys_.clear();
  runKeys_.clear();
  all_.Clear();
  return true;
}

}  // namespace toss
