// kvix/terminal/utf8_charset.h: the "UTF-8" character set of a caller, for
// the terminals of today (any Linux or macOS terminal running telnet or
// ssh): inside the board the text stays CP437; only the bytes on the line
// are UTF-8.
//
// Invariants:
//  1. Output: bytes below 80h go out as they are (control codes included);
//     each byte from 80h up goes out as the UTF-8 form of its CP437 glyph.
//     One internal character stays one column, whatever its length in bytes.
//  2. Input: a complete sequence gives the CP437 character of its code
//     point, or "?" when CP437 lacks it (and for a malformed or overlong
//     sequence, a surrogate, a stray continuation byte).
//  3. A broken sequence never blocks the line: a byte below 80h ends it, is
//     taken as itself, and the incomplete part is dropped.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kvix::terminal {

// Appends what a caller using "UTF-8" receives for internal text.
void AppendAsUtf8(std::span<const std::uint8_t> internal, std::string& out);

class Utf8Decoder {
 public:
  static constexpr int kPending = -1;

  // The internal character a byte completes, or kPending in the middle of a
  // sequence. A byte below 80h is returned as itself.
  int Feed(std::uint8_t byte);
  bool Pending() const { return needed_ > 0; }
  void Reset() { needed_ = 0; }

 private:
  char32_t codePoint_ = 0;
  char32_t smallest_ = 0;  // below it the sequence was overlong
  int needed_ = 0;
};

}  // namespace kvix::terminal
