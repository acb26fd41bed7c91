// common/nodelist_index.cpp: the records of "dat/nlidx.dat", field by field
// at their byte offsets; the reserved field is written as zero.
#include "common/nodelist_index.h"

#include "platform/file/byte_order.h"

namespace common {

// Packs index records and net entries into fixed-size byte arrays and unpacks them again. Encoder
// and decoder of a pair use the same offsets and widths, so they must be changed together.
std::array<std::byte, kNodelistRecordSize> EncodeNodelistRecord(const NodelistRecord& record) {
  // Zeroed first, because no Put call below touches the reserved bytes 8 to 11.
  std::array<std::byte, kNodelistRecordSize> b{};
  platform::PutU16(b, 0, record.zone);
  platform::PutU16(b, 2, record.netCount);
  platform::PutU32(b, 4, record.next);
  platform::PutString(b, 12, kListFileNameWidth, record.fileName);
  platform::PutString(b, 25, kNetworkNameWidth, record.networkName);
  return b;
}

// Skips bytes 8 to 11, so decoding and encoding again turns whatever they held into zeros.
NodelistRecord DecodeNodelistRecord(std::span<const std::byte, kNodelistRecordSize> b) {
  NodelistRecord r;
  r.zone = platform::GetU16(b, 0);
  r.netCount = platform::GetU16(b, 2);
  r.next = platform::GetU32(b, 4);
  r.fileName = platform::GetString(b, 12, kListFileNameWidth);
  r.networkName = platform::GetString(b, 25, kNetworkNameWidth);
  return r;
}

// The u32 follows the u16 directly at offset 2, without padding, which keeps the entry at 6 bytes.
std::array<std::byte, kNetEntrySize> EncodeNetEntry(const NetEntry& entry) {
  std::array<std::byte, kNetEntrySize> b{};
  platform::PutU16(b, 0, entry.net);
  platform::PutU32(b, 2, entry.offset);
  return b;
}

NetEntry DecodeNetEntry(std::span<const std::byte, kNetEntrySize> b) {
  return {platform::GetU16(b, 0), platform::GetU32(b, 2)};
}

}  // namespace common
