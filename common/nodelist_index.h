// common/nodelist_index.h: the layout of "dat/nlidx.dat", the index through
// which the board finds a node or point in the nodelist and pointlist files
// of its nodelist directory. kvixsetup writes it, kvix reads it.
//
// Layout (little-endian): u32 offset of the first pointlist record (0: no
// pointlists), then at offset 4 the first zone record. A zone record is
// followed directly by its net entries; records of one kind are chained by
// their next-record field (0 ends the chain).
//   record (41 bytes): 0 u16 zone  2 u16 net entry count  4 u32 next record
//     8 u32 reserved  12 [13] list file name (8.3)  25 [16] network name
//   net entry (6 bytes): 0 u16 net  2 u32 offset of the net's first line in
//     the zone's nodelist file
// Invariant: Decode(Encode(x)) == x for names within their widths.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace common {

inline constexpr char kNodelistIndexFile[] = "dat/nlidx.dat";
inline constexpr std::size_t kNodelistRecordSize = 41;
inline constexpr std::size_t kNetEntrySize = 6;
inline constexpr std::size_t kFirstZoneRecordAt = 4;
inline constexpr std::size_t kListFileNameWidth = 13;
inline constexpr std::size_t kNetworkNameWidth = 16;

struct NodelistRecord {
  std::uint16_t zone = 0;
  std::uint16_t netCount = 0;
  std::uint32_t next = 0;
  std::string fileName;
  std::string networkName;
  bool operator==(const NodelistRecord&) const = default;
};

struct NetEntry {
  std::uint16_t net = 0;
  std::uint32_t offset = 0;
  bool operator==(const NetEntry&) const = default;
};

std::array<std::byte, kNodelistRecordSize> EncodeNodelistRecord(const NodelistRecord& record);
NodelistRecord DecodeNodelistRecord(std::span<const std::byte, kNodelistRecordSize> bytes);
std::array<std::byte, kNetEntrySize> EncodeNetEntry(const NetEntry& entry);
NetEntry DecodeNetEntry(std::span<const std::byte, kNetEntrySize> bytes);

}  // namespace common
