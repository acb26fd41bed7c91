// platform/console/key_decoder.cpp: terminal key sequences to PC key codes.
// Bytes wait in one pending buffer until they complete a key; none is
// decoded twice, and an unknown sequence is swallowed whole.
#include "platform/console/key_decoder.h"

#include <array>
#include <charconv>
#include <vector>

#include "platform/console/bios_keys.h"
#include "platform/console/cp437.h"

namespace platform {
namespace {

constexpr char kEscChar = '\x1B';

enum Modifier : int { kShift = 1, kAlt = 2, kCtrl = 4 };

// xterm's modifier parameter is 1 + (Shift 1 | Alt 2 | Ctrl 4 | Meta 8).
int ModifierBits(int parameter) { return parameter > 1 ? (parameter - 1) & 7 : 0; }

// Function key n (1-12) with modifiers; the BIOS prefers Alt, then Ctrl, then Shift.
std::uint16_t FunctionKey(int n, int modifiers) {
  const int low = n - 1;  // F1-F10 rows start at 3Bh, 54h, 5Eh, 68h
  if (n >= 11) {
    const int high = n - 11;  // F11, F12 pairs start at 85h, 87h, 89h, 8Bh
    const int base = (modifiers & kAlt) ? 0x8B : (modifiers & kCtrl) ? 0x89 : (modifiers & kShift) ? 0x87 : 0x85;
    return static_cast<std::uint16_t>(keys::kExtended + base + high);
  }
  const int base = (modifiers & kAlt) ? 0x68 : (modifiers & kCtrl) ? 0x5E : (modifiers & kShift) ? 0x54 : 0x3B;
  return static_cast<std::uint16_t>(keys::kExtended + base + low);
}

// The cursor block: plain, Ctrl and Alt scan codes (Shift gives the plain key).
struct CursorKey {
  char id;  // our own shorthand: the CSI final letter, or the "~" number as a letter
  std::uint8_t plain, ctrl, alt;
};
constexpr std::array<CursorKey, 11> kCursorKeys{{
    {'H', 0x47, 0x77, 0x97},  // Home
    {'A', 0x48, 0x8D, 0x98},  // Up
    {'5', 0x49, 0x84, 0x99},  // PgUp
    {'D', 0x4B, 0x73, 0x9B},  // Left
    {'E', 0x4C, 0x8F, 0x4C},  // keypad centre
    {'C', 0x4D, 0x74, 0x9D},  // Right
    {'F', 0x4F, 0x75, 0x9F},  // End
    {'B', 0x50, 0x91, 0xA0},  // Down
    {'6', 0x51, 0x76, 0xA1},  // PgDn
    {'2', 0x52, 0x92, 0xA2},  // Ins
    {'3', 0x53, 0x93, 0xA3},  // Del
}};

std::optional<std::uint16_t> CursorCode(char id, int modifiers) {
  for (const CursorKey& key : kCursorKeys) {
    if (key.id != id) continue;
    const std::uint8_t scan = (modifiers & kAlt) ? key.alt : (modifiers & kCtrl) ? key.ctrl : key.plain;
    return static_cast<std::uint16_t>(keys::kExtended + scan);
  }
  return std::nullopt;
}

// "CSI n ~" keys of the VT220 and xterm.
std::optional<std::uint16_t> TildeCode(int n, int modifiers) {
  switch (n) {
    case 1: case 7: return CursorCode('H', modifiers);
    case 4: case 8: return CursorCode('F', modifiers);
    case 2: return CursorCode('2', modifiers);
    case 3: return CursorCode('3', modifiers);
    case 5: return CursorCode('5', modifiers);
    case 6: return CursorCode('6', modifiers);
    case 11: case 12: case 13: case 14: case 15: return FunctionKey(n - 10, modifiers);
    case 17: case 18: case 19: case 20: case 21: return FunctionKey(n - 11, modifiers);
    case 23: case 24: return FunctionKey(n - 12, modifiers);
    default: return std::nullopt;
  }
}

// Keys that the final letter alone names, in CSI and SS3 alike.
std::optional<std::uint16_t> LetterCode(char final, int modifiers) {
  if (final >= 'P' && final <= 'S') return FunctionKey(final - 'P' + 1, modifiers);
  if (final == 'G') return CursorCode('E', modifiers);  // keypad centre on some consoles
  return CursorCode(final, modifiers);
}

std::vector<int> Parameters(std::string_view text) {
  std::vector<int> values;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    int value = 0;
    std::from_chars(text.data() + start, text.data() + end, value);
    values.push_back(value);
    start = end + 1;
  }
  return values;
}

bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }
bool IsParameterByte(char c) { return c >= 0x20 && c <= 0x3F; }

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  while (!pending_.empty() && DecodeOne()) {
  }
}

std::optional<std::uint16_t> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  const std::uint16_t code = keys_.front();
  keys_.pop_front();
  return code;
}

void KeyDecoder::Expire() {
  if (pending_ == "\x1B") Emit(keys::kEsc);
  if (pending_.size() == 2 && pending_[0] == kEscChar) {
    if (const auto alt = keys::AltKey(pending_[1])) Emit(*alt);  // ESC [ and ESC O alone
  }
  pending_.clear();  // a sequence broken off mid-way, or half a UTF-8 character
}

bool KeyDecoder::DecodeOne() {
  const auto lead = static_cast<std::uint8_t>(pending_[0]);
  if (lead == 0x1B) return DecodeEscape();
  if (lead >= 0x80) return DecodeUtf8();
  Consume(1);
  if (lead == 0x7F) Emit(keys::kBackspace);  // terminals send DEL for the Backspace key
  else if (lead == 0x00) Emit(keys::kCtrlSpace);
  else Emit(lead);
  return true;
}

bool KeyDecoder::DecodeEscape() {
  if (pending_.size() < 2) return false;
  const char next = pending_[1];
  if (next == '[') return DecodeCsi();
  if (next == 'O') return DecodeSs3();
  std::optional<std::uint16_t> alt = keys::AltKey(next);
  if (next == 0x7F || next == 0x08) alt = 0x10E;  // Alt-Backspace
  if (next == '\r') alt = 0x11C;                  // Alt-Enter
  if (next == '\t') alt = 0x1A5;                  // Alt-Tab
  if (!alt) {
    Consume(1);  // ESC, then the key that follows on its own
    Emit(keys::kEsc);
    return true;
  }
  Consume(2);
  Emit(*alt);
  return true;
}

bool KeyDecoder::DecodeCsi() {
  std::size_t i = 2;
  if (pending_.size() > 2 && pending_[2] == '[') {  // the Linux console's F1-F5
    if (pending_.size() < 4) return false;
    const char letter = pending_[3];
    Consume(4);
    if (letter >= 'A' && letter <= 'E') Emit(FunctionKey(letter - 'A' + 1, 0));
    return true;
  }
  while (i < pending_.size() && IsParameterByte(pending_[i])) ++i;
  if (i == pending_.size()) return false;
  const char final = pending_[i];
  const std::string parameters = pending_.substr(2, i - 2);
  if (!IsFinalByte(final)) {
    Consume(i);  // not a sequence after all; what broke it is decoded on its own
    return true;
  }
  Consume(i + 1);
  const std::vector<int> values = Parameters(parameters);
  const int modifiers = ModifierBits(values.size() > 1 ? values[1] : 0);
  std::optional<std::uint16_t> code;
  if (final == '~') code = TildeCode(values[0], modifiers);
  else if (final == 'Z') code = keys::kShiftTab;
  else code = LetterCode(final, modifiers);
  if (code) Emit(*code);
  return true;
}

bool KeyDecoder::DecodeSs3() {
  std::size_t i = 2;
  while (i < pending_.size() && pending_[i] >= '0' && pending_[i] <= '9') ++i;
  if (i == pending_.size()) return false;
  const char final = pending_[i];
  int modifier = 0;
  std::from_chars(pending_.data() + 2, pending_.data() + i, modifier);
  Consume(i + 1);
  const int modifiers = ModifierBits(modifier);
  if (final == 'M') Emit(keys::kEnter);  // keypad Enter in application mode
  else if (final >= 'j' && final <= 'y') Emit(static_cast<std::uint8_t>("*+,-./0123456789"[final - 'j']));
  else if (const auto code = LetterCode(final, modifiers)) Emit(*code);
  return true;
}

bool KeyDecoder::DecodeUtf8() {
  const auto lead = static_cast<std::uint8_t>(pending_[0]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead >= 0xF8) {
    Consume(1);  // a stray continuation byte
    return true;
  }
  if (pending_.size() < length) return false;
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<std::uint8_t>(pending_[k]);
    if ((byte & 0xC0) != 0x80) {
      Consume(k);  // broken character: drop it, decode the byte that broke it
      return true;
    }
    cp = (cp << 6) | (byte & 0x3F);
  }
  Consume(length);
  if (const auto ch = UnicodeToCp437(cp)) Emit(*ch);
  return true;
}

}  // namespace platform
