// common/msgid_index.cpp: loading, searching, merging, validating and saving
// the MSGID index. The index proper stays sorted by (MidCrc, MidSum) between
// calls; the entries added since the last merge are kept apart until MidMerge.
#include "common/msgid_index.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/file/byte_order.h"
#include "common/crc16.h"
#include "common/rot_sum.h"

namespace common {
namespace {

// Orders first by MidCrc and breaks ties by MidSum, so {0x4FFF, 2} comes before {0x5000, 1}. The
// sorts and the merge must share this one order, and MidFind's binary search depends on its
// leading CRC.
bool Before(const MidEntry& a, const MidEntry& b) {
  if (a.MidCrc != b.MidCrc) return a.MidCrc < b.MidCrc;
  return a.MidSum < b.MidSum;
}

// Packs both hashes into one map key: crc 0x5000 and sum 3 give 0x50000003. Widening before the
// shift keeps the arithmetic unsigned, and the halves cannot overlap, so two different pairs never
// share a key.
std::uint32_t LookupKey(std::uint16_t crc, std::uint16_t sum) {
  return (static_cast<std::uint32_t>(crc) << 16) | sum;
}

std::string Format(const char* format, auto... args) {
  // snprintf cuts a longer line to 159 characters plus the NUL, so an overlong report is shortened
  // and never overruns the buffer.
  char line[160];
  std::snprintf(line, sizeof line, format, args...);
  return line;
}

// Checks one of the two report arrays: positions 1..n-1 must not fall in
// MidCrc and must name an existing text. The check stops at the first error.
bool ValidateArray(std::span<const MidEntry> array, std::uint16_t textCount,
                   const MidReporter& report) {
  for (std::size_t i = 1; i < array.size(); ++i) {
    const MidEntry& e = array[i];
    // Equal neighbouring CRCs pass, since different keys may share one. With textCount 10 the
    // highest valid TextIndex is 9.
    if (e.MidCrc >= array[i - 1].MidCrc && e.TextIndex < textCount) continue;
    report(Format("VLErr %X %X %X Pos = %d Cnt = %d\r\n", e.MidCrc, e.MidSum, e.TextIndex,
                  static_cast<int>(i), static_cast<int>(array.size())));
    return false;
  }
  return true;
}

// The index is kept as one vector; the reports still name the first 10000
// entries and the rest as two arrays, as the repair's messages do.
bool Validate(std::span<const MidEntry> all, std::uint16_t textCount, const char* firstName,
              const char* secondName, const MidReporter& report) {
  // With 10003 entries the parts hold 10000 and 3. Up to 10000 entries leave the second part
  // empty, and an empty part passes.
  const std::size_t split = std::min(all.size(), kMidFirstArray);
  bool ok = true;
  if (!ValidateArray(all.first(split), textCount, report)) {
    report(Format("Validate %s error.\r\n", firstName));
    ok = false;
  }
  // Runs even when the first part failed, so one call can report an error in each part.
  if (!ValidateArray(all.subspan(split), textCount, report)) {
    report(Format("Validate %s error.\r\n", secondName));
    ok = false;
  }
  return ok;
}

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

MsgidIndex MsgidIndex::Decode(std::span<const std::byte> file) {
  MsgidIndex index;
  if (file.size() < 2) return index;
  // The smaller of the stated count and the whole entries present keeps the reads in bounds: a
  // 10-byte file claiming 3 entries yields (10 - 2) / 6 = 1. The order is taken as stored;
  // MidMerge is what checks it.
  const std::size_t count =
      std::min<std::size_t>(platform::GetU16(file, 0), (file.size() - 2) / kMidEntrySize);
  index.entries_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 2 + i * kMidEntrySize;
    index.entries_.push_back({platform::GetU16(file, at), platform::GetU16(file, at + 2), platform::GetU16(file, at + 4)});
  }
  return index;
}

// Writes the index proper only, so entries still waiting in added_ are absent from the image until
// MidMerge has run.
std::vector<std::byte> MsgidIndex::Encode() const {
  // 65536 entries would wrap to a count of 0 in the cast below. Decode's 16-bit count and
  // MidMerge's cut both keep the index within the limit.
  assert(entries_.size() <= kMidMaxEntries && "count field overflow");
  std::vector<std::byte> file(2 + entries_.size() * kMidEntrySize);
  platform::PutU16(file, 0, static_cast<std::uint16_t>(entries_.size()));
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::size_t at = 2 + i * kMidEntrySize;
    platform::PutU16(file, at, entries_[i].MidCrc);
    platform::PutU16(file, at + 2, entries_[i].MidSum);
    platform::PutU16(file, at + 4, entries_[i].TextIndex);
  }
  return file;
}

void MsgidIndex::MidAdd(std::uint16_t crc, std::uint16_t sum, std::uint16_t index) {
  added_.push_back({crc, sum, index});
  // try_emplace leaves an existing key alone: adding the same pair with text 5 and then text 9
  // keeps finding 5, though added_ holds both.
  addedLookup_.try_emplace(LookupKey(crc, sum), index);
}

void MsgidIndex::MidMerge(std::uint16_t textCount, const MidReporter& report) {
  // Stability keeps equal pairs in the order they were added, so MidFind gives the same text after
  // the merge as addedLookup_ gave before it.
  std::stable_sort(added_.begin(), added_.end(), Before);
  if (!Validate(entries_, textCount, "1.1", "1.2", report)) {
    // An index out of order would make every later search miss; restoring the
    // order loses nothing and the report has already been given.
    std::stable_sort(entries_.begin(), entries_.end(), Before);
  }
  std::vector<MidEntry> merged;
  merged.reserve(entries_.size() + added_.size());
  // std::merge needs both inputs sorted by Before, hence the steps above. On equal pairs it takes
  // the one from entries_ first, so an older text still wins over a newly added one.
  std::merge(entries_.begin(), entries_.end(), added_.begin(), added_.end(),
             std::back_inserter(merged), Before);
  if (merged.size() > kMidMaxEntries) {
    report(Format("%%%%%% MSGID index full, %u entries left out.\r\n",
                  static_cast<unsigned>(merged.size() - kMidMaxEntries)));
    // The cut takes the tail of the sorted order, so the entries with the highest hashes go,
    // whether old or new: 65540 entries lose the last 5.
    merged.resize(kMidMaxEntries);
  }
  // The result is ignored on purpose of the contract that validation is never fatal; the merged
  // index is taken over either way.
  Validate(merged, textCount, "2.1", "2.2", report);
  entries_ = std::move(merged);
  // The list and its lookup map describe the same entries and must be emptied together, or MidFind
  // and NewCount would disagree.
  added_.clear();
  addedLookup_.clear();
}

// The 32-bit result leaves room for -1 beside every 16-bit text index.
std::int32_t MsgidIndex::MidFind(std::uint16_t crc, std::uint16_t sum) const {
  const auto byCrc = [](const MidEntry& e, std::uint16_t c) { return e.MidCrc < c; };
  // Finds the first entry with this CRC by binary search; the loop then walks the run of equal
  // CRCs until the sum matches.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), crc, byCrc);
  for (; it != entries_.end() && it->MidCrc == crc; ++it) {
    if (it->MidSum == sum) return it->TextIndex;
  }
  const auto found = addedLookup_.find(LookupKey(crc, sum));
  return found == addedLookup_.end() ? kMidNotFound : found->second;
}

std::optional<MsgidIndex> MidLoad(const std::filesystem::path& path) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    FilePtr created(std::fopen(path.c_str(), "wb"));
    if (!created) return std::nullopt;
    // The file just created has no bytes at all, not even a count; Decode reads that as an empty
    // index on the next load.
    return MsgidIndex{};
  }
  std::vector<std::byte> bytes;
  std::byte chunk[8192];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (n < sizeof chunk) break;
  }
  // A short fread means either end of file or an error, and only ferror tells them apart. Without
  // this check a partly read index would pass for a whole one.
  if (std::ferror(file.get())) return std::nullopt;
  return MsgidIndex::Decode(bytes);
}

bool MidSave(const std::filesystem::path& path, MsgidIndex& index, std::uint16_t textCount,
             const MidReporter& report) {
  if (index.NewCount() == 0) return true;
  // Has to precede Encode, which sees only merged entries.
  index.MidMerge(textCount, report);
  const std::vector<std::byte> bytes = index.Encode();
  std::filesystem::path fresh = path;
  fresh += ".new";
  {
    FilePtr file(std::fopen(fresh.c_str(), "wb"));
    if (!file) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
    // Buffered bytes may reach the disk only at fclose, so its result counts as part of the write.
    // release() gives up ownership first, otherwise the deleter would close the file a second
    // time.
    if (std::fclose(file.release()) != 0) return false;
  }
  std::error_code ec;
  std::filesystem::rename(fresh, path, ec);
  return !ec;
}

std::string_view MsgidKeyFromLine(std::string_view line) {
  // SOH and "MSGID:" take 1 + 6 = 7 characters, so the key begins with the blank after the colon.
  // The prefix itself is not compared. The result is a view into line and lives only as long as
  // that text.
  if (line.size() <= 7) return {};
  std::string_view key = line.substr(7);
  const std::size_t cr = key.find('\r');
  return cr == std::string_view::npos ? key : key.substr(0, cr);
}

std::string ExportedMsgidKey(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                             std::uint16_t point, std::uint32_t globalNumber) {
  // The leading blank matches what MsgidKeyFromLine keeps, so an exported text and its stored line
  // hash alike.
  std::string key = Format(" %d:%d/%d", zone, net, node);
  if (point != 0) key += Format(".%d", point);
  key += Format(" %08lx", static_cast<unsigned long>(globalNumber));
  return key;
}

MidHash HashMsgidKey(std::string_view key) { return {Crc16(key), RotSum(key)}; }

}  // namespace common
