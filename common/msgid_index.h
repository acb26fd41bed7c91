// common/msgid_index.h: the MSGID index "dat/mid.dat", which maps the hash of
// a FidoNet MSGID to the index of the text that carries it, so that a REPLY
// kludge can be turned into a comment link.
//
// File layout (little-endian):
//   0      2      u16 n, the number of entries
//   2      6 * n  entries, ascending by MidCrc, then MidSum
// Entry: 0 u16 MidCrc (Crc16 of the key text), 2 u16 MidSum (RotSum of the
// key text), 4 u16 text index.
//
// The key text of a MSGID is its kludge line after SOH, "MSGID" and the colon:
// from the blank after the colon up to (not including) the CR.
//
// Invariants between any two calls:
//  1. After Load or MidMerge the index proper is sorted by (MidCrc, MidSum).
//  2. Entries added by MidAdd since the last merge are found by MidFind at
//     once; the index proper is consulted before them.
//  3. The whole index is held in memory whatever its size, up to the 65535
//     entries the count field can name, so no MSGID is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace common {

inline constexpr std::size_t kMidEntrySize = 6;
inline constexpr std::size_t kMidFirstArray = 10000;  // the reports name two arrays
inline constexpr std::size_t kMidMaxEntries = 65535;  // what the count field holds
inline constexpr std::int32_t kMidNotFound = -1;

struct MidEntry {
  std::uint16_t MidCrc = 0;
  std::uint16_t MidSum = 0;
  std::uint16_t TextIndex = 0;
  friend bool operator==(const MidEntry&, const MidEntry&) = default;
};

// Receives validation reports, each a complete line ending in "\r\n".
using MidReporter = std::function<void(std::string_view)>;

class MsgidIndex {
 public:
  // Decodes a file image; a short count means an empty index, a count beyond
  // the bytes present keeps the whole entries there are.
  static MsgidIndex Decode(std::span<const std::byte> file);
  std::vector<std::byte> Encode() const;

  void MidAdd(std::uint16_t crc, std::uint16_t sum, std::uint16_t index);
  // Sorts the new entries into the index. Validation failures are reported,
  // never fatal; textCount bounds the valid text indices.
  void MidMerge(std::uint16_t textCount, const MidReporter& report);
  // The text index, or kMidNotFound.
  std::int32_t MidFind(std::uint16_t crc, std::uint16_t sum) const;

  std::size_t IndexedCount() const { return entries_.size(); }
  std::size_t NewCount() const { return added_.size(); }
  const std::vector<MidEntry>& Entries() const { return entries_; }

 private:
  std::vector<MidEntry> entries_;  // sorted
  std::vector<MidEntry> added_;    // in the order they were added
  std::unordered_map<std::uint32_t, std::uint16_t> addedLookup_;  // first one wins
};

// Reads "dat/mid.dat" (or the given path), creating an empty file when it is
// missing. nullopt when the file can neither be read nor created.
std::optional<MsgidIndex> MidLoad(const std::filesystem::path& path);

// With new entries: MidMerge, then writes the whole index beside the old file
// and renames it over, so an interrupted save leaves the old index intact.
// Without new entries nothing is written. False when writing failed.
[[nodiscard]] bool MidSave(const std::filesystem::path& path, MsgidIndex& index,
                           std::uint16_t textCount, const MidReporter& report);

// The key text of a stored MSGID line (SOH "MSGID:" ...), up to its CR.
std::string_view MsgidKeyFromLine(std::string_view line);

// The key text of a text written here and exported: " z:n/f[.p] %08lx gn".
std::string ExportedMsgidKey(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                             std::uint16_t point, std::uint32_t globalNumber);

// Crc16 and RotSum of a key text, the two halves of an index entry.
struct MidHash {
  std::uint16_t crc;
  std::uint16_t sum;
};
MidHash HashMsgidKey(std::string_view key);

}  // namespace common
