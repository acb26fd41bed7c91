// tools/setting_values.cpp: the value forms the settings share: numbers in a
// range, on/off, ASCII words and texts. A value outside its form is refused
// with the reason; none is cut or guessed.
#include "tools/setting_values.h"

#include <charconv>
#include <cstdint>

#include "platform/console/cp437.h"

namespace tools {

// The whole text must be digits: from_chars takes no leading blank or sign, and the check on `end`
// refuses "12x". A number too large for unsigned long sets `ec`. Leading zeros pass, so "007" is
// 7.
std::optional<unsigned long> ParseNumber(std::string_view v, unsigned long min, unsigned long max) {
  unsigned long n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n < min || n > max) return std::nullopt;
  return n;
}

std::string NumberRangeText(unsigned long min, unsigned long max) {
  return "a number from " + std::to_string(min) + " to " + std::to_string(max) + " is required";
}

std::optional<bool> ParseOnOff(std::string_view v) {
  if (v == "on") return true;
  if (v == "off") return false;
  return std::nullopt;
}

// True for empty text. Bytes from 0x80 up are refused whether char is signed (below 0x20) or
// unsigned (above 0x7F).
bool IsOneAsciiWord(std::string_view text) {
  for (const char c : text)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

bool IsAsciiText(std::string_view text) {
  for (const char c : text)
    if (c < 0x20 || c >= 0x7F) return false;
  return true;
}

// Emptiness is tested first because IsOneAsciiWord accepts it.
std::optional<std::string> EchoTagRefusal(std::string_view tag) {
  if (tag.empty()) return std::string("an echo tag is required");
  if (tag.size() > kMaxEchoTag) return "at most " + std::to_string(kMaxEchoTag) + " characters";
  if (!IsOneAsciiWord(tag)) return std::string("an echo tag is one word of printable ASCII");
  return std::nullopt;
}

// "12.host" gives 12 and "host", "0.x" is allowed, and ".x" fails for want of a number. `rest`
// points into `key`, which must outlive it.
std::optional<NumberedKey> SplitNumberedKey(std::string_view key) {
  const std::size_t dot = key.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto n = ParseNumber(key.substr(0, dot), 0, 65535);
  if (!n || (key[0] == '0' && dot > 1)) return std::nullopt;  // "01" is not link 1
  return NumberedKey{*n, key.substr(dot + 1)};
}

std::string StoreTextToUtf8(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) platform::AppendUtf8(platform::Cp437ToUnicode(static_cast<std::uint8_t>(c)), out);
  return out;
}

// Compares the question marks before and after: "a?b" has one in both and passes, while "a€b" goes
// from none to one and is refused.
std::optional<std::string> StoreTextFromUtf8(std::string_view utf8) {
  for (const char c : utf8)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  std::string cp = platform::Cp437FromUtf8(utf8);
  // The conversion writes "?" for what code page 437 lacks.
  std::size_t asked = 0;
  for (const char c : utf8) asked += c == '?';
  std::size_t got = 0;
  for (const char c : cp) got += c == '?';
  if (got != asked) return std::nullopt;
  return cp;
}

}  // namespace tools
