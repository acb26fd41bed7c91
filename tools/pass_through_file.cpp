// tools/pass_through_file.cpp: coding "dat/passthru.dat" record by record at
// the offsets of its layout; the header word and any bytes after the last
// whole record are carried unchanged.
#include "tools/pass_through_file.h"

#include "platform/file/byte_order.h"

namespace tools {
namespace {

using platform::GetU16;
using platform::GetU8;

// The fields fill the 100-byte record without gaps: 2 bytes of count, 32 of links up to 34, one
// index byte, and 65 of tag from 35 to 100.
constexpr std::size_t kCountAt = 0;
constexpr std::size_t kListAt = 2;
constexpr std::size_t kAkaAt = 34;
constexpr std::size_t kTagAt = 35;

PassThruArea DecodeArea(std::span<const std::byte> r) {
  PassThruArea a;
  a.LinkCount = platform::GetU16(r, kCountAt);
  for (std::size_t i = 0; i < a.DistrList.size(); ++i) a.DistrList[i] = platform::GetU8(r, kListAt + i);
  a.AkaIndex = platform::GetU8(r, kAkaAt);
  a.EchoTag = platform::GetString(r, kTagAt, kPassThruTagWidth);
  return a;
}

// Writes all 32 link bytes, also those past LinkCount, so that leftovers in a stored record
// survive a round trip.
void EncodeArea(const PassThruArea& a, std::span<std::byte> r) {
  platform::PutU16(r, kCountAt, a.LinkCount);
  for (std::size_t i = 0; i < a.DistrList.size(); ++i) platform::PutU8(r, kListAt + i, a.DistrList[i]);
  platform::PutU8(r, kAkaAt, a.AkaIndex);
  platform::PutString(r, kTagAt, kPassThruTagWidth, a.EchoTag);
}

}  // namespace

PassThruFile DecodePassThru(std::span<const std::byte> file) {
  PassThruFile f;
  if (file.size() < kPassThruHeaderSize) return f;
  f.header = platform::GetU16(file, 0);
  // When the loop ends, `at` is the end of the last whole record. A file of 252 bytes gives two
  // areas (2 + 200) and a tail of 50 bytes.
  std::size_t at = kPassThruHeaderSize;
  for (; at + kPassThruRecordSize <= file.size(); at += kPassThruRecordSize)
    f.areas.push_back(DecodeArea(file.subspan(at, kPassThruRecordSize)));
  f.tail.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
  return f;
}

std::vector<std::byte> EncodePassThru(const PassThruFile& f) {
  std::vector<std::byte> file(kPassThruHeaderSize + f.areas.size() * kPassThruRecordSize);
  std::span<std::byte> b(file);
  platform::PutU16(b, 0, f.header);
  for (std::size_t i = 0; i < f.areas.size(); ++i)
    EncodeArea(f.areas[i], b.subspan(kPassThruHeaderSize + i * kPassThruRecordSize, kPassThruRecordSize));
  // The tail goes in after the last use of `b`, because the insertion may reallocate the vector
  // and leave that span dangling.
  file.insert(file.end(), f.tail.begin(), f.tail.end());
  return file;
}

// The result views the area's own array, so the area must outlive it. The test must come first, as
// first() requires a count within the array.
std::span<const std::uint8_t> Distribution(const PassThruArea& area) {
  if (area.LinkCount > area.DistrList.size()) return {};
  return std::span<const std::uint8_t>(area.DistrList).first(area.LinkCount);
}

}  // namespace tools
