// platform/console/key_decoder.h: turns the bytes a terminal sends for keys
// into PC keyboard codes (see bios_keys.h).
//
// Understood: xterm and VT220 sequences (CSI and SS3, with the xterm modifier
// parameter for Shift, Alt and Ctrl), the Linux console's F1-F5 (ESC [ [ A-E),
// ESC + key as Alt + key, DEL as Backspace, and UTF-8 characters, which become
// their code page 437 byte (characters the code page lacks are dropped).
// Invariants:
//  1. Bytes are decoded in order and no byte is decoded twice.
//  2. A sequence that is still incomplete stays pending until more bytes come
//     or Expire() is called; a lone ESC then becomes ESC (1Bh), and ESC with
//     one more key becomes Alt + that key.
//  3. Sequences the table does not know are swallowed whole, never shown as
//     stray characters.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class KeyDecoder {
 public:
  void Feed(std::string_view bytes);
  // True while an incomplete sequence waits for its next byte.
  bool Pending() const { return !pending_.empty(); }
  // The terminal sent nothing more within the escape timeout: resolve what
  // is pending.
  void Expire();
  bool HasKey() const { return !keys_.empty(); }
  std::optional<std::uint16_t> Next();

 private:
  // Decodes from the front of pending_; false when more bytes are needed.
  bool DecodeOne();
  bool DecodeEscape();
  bool DecodeCsi();
  bool DecodeSs3();
  bool DecodeUtf8();
  void Emit(std::uint16_t code) { keys_.push_back(code); }
  void Consume(std::size_t count) { pending_.erase(0, count); }

  std::string pending_;
  std::deque<std::uint16_t> keys_;
};

}  // namespace platform
