// tools/pass_through_file.h: "dat/passthru.dat", the pass-through areas that
// the tosser forwards between links without storing them.
//
// Layout (little-endian): a 2-byte header word (not interpreted, carried),
// then 100-byte records:
//   0 u16 links in the distribution list (0-32)   2 [32] link indexes
//   34 u8 own-address index   35 [65] echo tag, NUL-terminated
// Bytes after the last whole record are carried unchanged.
//
// Invariant: Encode(Decode(b)) == b for every file whose tags end in NULs
// (the bytes after a tag's NUL are written as NULs).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools {

inline constexpr char kPassThruFileName[] = "dat/passthru.dat";
inline constexpr std::size_t kPassThruHeaderSize = 2;
inline constexpr std::size_t kPassThruRecordSize = 100;
inline constexpr std::size_t kPassThruTagWidth = 65;

struct PassThruArea {
  std::uint16_t LinkCount = 0;                // as stored; above 32 the tosser takes none
  std::array<std::uint8_t, 32> DistrList{};  // the first LinkCount entries are the list
  std::uint8_t AkaIndex = 0;
  std::string EchoTag;
  friend bool operator==(const PassThruArea&, const PassThruArea&) = default;
};

struct PassThruFile {
  std::uint16_t header = 0;
  std::vector<PassThruArea> areas;
  std::vector<std::byte> tail;  // a partial record at the end, carried
  friend bool operator==(const PassThruFile&, const PassThruFile&) = default;
};

// A file shorter than the header word decodes as an empty file.
PassThruFile DecodePassThru(std::span<const std::byte> file);
std::vector<std::byte> EncodePassThru(const PassThruFile& file);

// The distribution list in force: empty when LinkCount is above 32.
std::span<const std::uint8_t> Distribution(const PassThruArea& area);

}  // namespace tools
