// platform/console/cp437.cpp: code page 437 to and from Unicode and UTF-8, at
// run time, through the glyph table of cp437_literal.h.
#include "platform/console/cp437.h"

#include "platform/console/cp437_literal.h"

namespace platform {

char32_t Cp437ToUnicode(std::uint8_t ch) { return kCp437Glyphs[ch]; }

std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint) {
  // Printable ASCII has the same value in both sets and skips the search.
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<std::uint8_t>(codePoint);
  // The counter is wider than a byte on purpose: a std::uint8_t would wrap from FFh to 0 and the
  // loop would never end.
  for (unsigned byte = 0x7F; byte <= 0xFF; ++byte) {
    if (kCp437Glyphs[byte] == codePoint) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

void AppendUtf8(char32_t codePoint, std::string& out) {
  const auto put = [&out](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
  const auto cp = static_cast<std::uint32_t>(codePoint);
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    // "ä" is E4h: the upper bits give C0h | 3 = C3h, the low six 80h | 24h = A4h.
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

std::string Cp437FromUtf8(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 1) {
      out.push_back(utf8[i++]);
      continue;
    }
    // Keeps the payload bits of the lead byte. For C3h A4h the length is 2 and the mask 1Fh, which
    // leaves 3; the next byte makes it E4h, stored as 84h.
    char32_t cp = lead & (0x7F >> length);
    // The bound on utf8.size() stops a character cut off at the end of the text from reading past
    // it.
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
    i += length;
    out.push_back(static_cast<char>(UnicodeToCp437(cp).value_or('?')));
  }
  return out;
}

}  // namespace platform
