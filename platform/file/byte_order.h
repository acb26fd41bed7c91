// platform/file/byte_order.h: little-endian field access for records and wire
// messages: the store's records, and the line driver's messages.
// Every record is encoded and decoded field by field through these helpers,
// never by copying a struct, so layout and byte order never depend on the host.
// Offsets are the record's own; the caller guarantees offset + width <= size.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

inline std::uint8_t GetU8(std::span<const std::byte> b, std::size_t at) {
  assert(at < b.size() && "field beyond record");
  return static_cast<std::uint8_t>(b[at]);
}

inline std::uint16_t GetU16(std::span<const std::byte> b, std::size_t at) {
  assert(at + 2 <= b.size() && "field beyond record");
  return static_cast<std::uint16_t>(static_cast<unsigned>(b[at]) |
                                    (static_cast<unsigned>(b[at + 1]) << 8));
}

inline std::uint32_t GetU32(std::span<const std::byte> b, std::size_t at) {
  assert(at + 4 <= b.size() && "field beyond record");
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline void PutU8(std::span<std::byte> b, std::size_t at, std::uint8_t v) {
  assert(at < b.size() && "field beyond record");
  b[at] = std::byte{v};
}

inline void PutU16(std::span<std::byte> b, std::size_t at, std::uint16_t v) {
  assert(at + 2 <= b.size() && "field beyond record");
  b[at] = std::byte(v & 0xFF);
  b[at + 1] = std::byte(v >> 8);
}

inline void PutU32(std::span<std::byte> b, std::size_t at, std::uint32_t v) {
  assert(at + 4 <= b.size() && "field beyond record");
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = std::byte((v >> (8 * i)) & 0xFF);
}

// A fixed NUL-padded string field of `width` bytes: the text ends at the first
// NUL or at the field's end, whichever comes first.
inline std::string GetString(std::span<const std::byte> b, std::size_t at, std::size_t width) {
  assert(at + width <= b.size() && "field beyond record");
  std::string s;
  for (std::size_t i = 0; i < width; ++i) {
    const char c = static_cast<char>(b[at + i]);
    if (c == '\0') break;
    s.push_back(c);
  }
  return s;
}

// Writes at most width - 1 characters and fills the rest with NULs, so the
// field always holds a terminated string.
inline void PutString(std::span<std::byte> b, std::size_t at, std::size_t width, std::string_view s) {
  assert(at + width <= b.size() && "field beyond record");
  assert(width > 0 && "string field of no width");
  const std::size_t n = s.size() < width ? s.size() : width - 1;
  for (std::size_t i = 0; i < width; ++i)
    b[at + i] = i < n ? std::byte(static_cast<unsigned char>(s[i])) : std::byte{0};
}

}  // namespace platform
