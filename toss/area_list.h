// toss/area_list.h: the echo areas, "dat/arealist.dat", built by the tosser
// from the echo conferences and the pass-through areas of "dat/passthru.dat".
//
// "dat/arealist.dat": u16 count, then 105-byte area records:
//   0 u16 conference (above TopConf: a pass-through area, forwarded only)
//   2 u16 links in the distribution list (0-32)   4 u8 origin-line index
//   5 u8 character set (0 Swedish 7-bit, 1 CP437, 2 ISO 8859-1)
//   6 u8 own-address index   7 u8 flags (01h convert seven-bit, 02h strip
//   tear line, 04h SOT/EOT lines)   8 [32] link indexes   40 [65] echo tag
// "dat/passthru.dat": a 2-byte header word, then 100-byte records:
//   0 u16 links   2 [32] link indexes   34 u8 own-address index   35 [65] tag
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/fido_setup.h"

namespace toss {

class Store;

inline constexpr std::size_t kAreaRecordSize = 105;
inline constexpr std::size_t kPassThruRecordSize = 100;
inline constexpr std::size_t kMaxDistribution = 32;
inline constexpr char kAreaListFile[] = "dat/arealist.dat";
inline constexpr char kPassThruFile[] = "dat/passthru.dat";

inline constexpr std::uint8_t kAreaConvertSevenBit = 0x01;
inline constexpr std::uint8_t kAreaStripTear = 0x02;
inline constexpr std::uint8_t kAreaSotEot = 0x04;

struct Area {
  std::uint16_t conference = 0;
  std::uint8_t originIndex = 0;
  std::uint8_t charset = 0;
  std::uint8_t akaIndex = 0;
  std::uint8_t flags = 0;
  std::vector<std::uint8_t> distribution;  // link indexes
  std::string tag;
  friend bool operator==(const Area&, const Area&) = default;
};

std::array<std::byte, kAreaRecordSize> EncodeArea(const Area& area);
Area DecodeArea(std::span<const std::byte, kAreaRecordSize> record);

class AreaList {
 public:
  // Rebuilds "dat/arealist.dat" when it is missing or the board asked for
  // it, then reads it.
  void LoadAreaList(Store& store, const std::vector<common::FidoLink>& links);
  // Exact tag match; the previous hit is tried first.
  bool FindArea(std::string_view tag);
  void SetCurrent(int index) { current_ = index; }
  int CurrentIndex() const { return current_; }
  const Area* Current() const {
    return current_ < 0 ? nullptr : &areas_[static_cast<std::size_t>(current_)];
  }
  const std::vector<Area>& Areas() const { return areas_; }
  // For callers that build the list themselves (the packet reader's fuzzer).
  void SetAreas(std::vector<Area> areas) {
    areas_ = std::move(areas);
    current_ = -1;
  }

 private:
  std::vector<Area> areas_;
  int current_ = -1;
};

// Removes the link indexes that name no link or an unused one; true when
// something was removed.
bool CleanDistribution(std::vector<std::uint8_t>& list, const std::vector<common::FidoLink>& links);

}  // namespace toss
