// kvix/terminal/utf8_charset.cpp: CP437 to UTF-8 through the console's glyph
// table, and a byte-at-a-time UTF-8 decoder for the key input.
#include "kvix/terminal/utf8_charset.h"

#include "platform/console/cp437.h"

namespace kvix::terminal {
namespace {

constexpr char kUnknown = '?';

}  // namespace

void AppendAsUtf8(std::span<const std::uint8_t> internal, std::string& out) {
  for (const std::uint8_t c : internal) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      platform::AppendUtf8(platform::Cp437ToUnicode(c), out);
    }
  }
}

int Utf8Decoder::Feed(std::uint8_t byte) {
  if (byte < 0x80) {
    needed_ = 0;
    return byte;
  }
  if ((byte & 0xC0) == 0x80) {
    if (needed_ == 0) return kUnknown;  // a continuation without its lead
    codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
    if (--needed_ > 0) return kPending;
    if (codePoint_ < smallest_ || (codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF) || codePoint_ > 0x10FFFF)
      return kUnknown;
    return platform::UnicodeToCp437(codePoint_).value_or(kUnknown);
  }
  // A lead byte; one in the middle of a sequence starts a new one.
  if (byte >= 0xC2 && byte <= 0xDF) {
    needed_ = 1;
    codePoint_ = byte & 0x1Fu;
    smallest_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    needed_ = 2;
    codePoint_ = byte & 0x0Fu;
    smallest_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    needed_ = 3;
    codePoint_ = byte & 0x07u;
    smallest_ = 0x10000;
  } else {
    needed_ = 0;
    return kUnknown;  // C0h, C1h and F5h-FFh never start a sequence
  }
  return kPending;
}

}  // namespace kvix::terminal
