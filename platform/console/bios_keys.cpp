// platform/console/bios_keys.cpp: the scan-code tables of the PC keyboard.
// The tables follow the keys' positions, as the PC keyboard numbers its scan
// codes.
#include "platform/console/bios_keys.h"

#include <array>
#include <string_view>
#include <utility>

namespace platform::keys {
namespace {

// Scan codes by key position: the letter rows of the keyboard and the
// punctuation keys beside them.
constexpr std::array<std::pair<char, std::uint8_t>, 47> kAltScanCodes{{
    {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14}, {'y', 0x15}, {'u', 0x16},
    {'i', 0x17}, {'o', 0x18}, {'p', 0x19}, {'[', 0x1A}, {']', 0x1B}, {'a', 0x1E}, {'s', 0x1F},
    {'d', 0x20}, {'f', 0x21}, {'g', 0x22}, {'h', 0x23}, {'j', 0x24}, {'k', 0x25}, {'l', 0x26},
    {';', 0x27}, {'\'', 0x28}, {'`', 0x29}, {'\\', 0x2B}, {'z', 0x2C}, {'x', 0x2D}, {'c', 0x2E},
    {'v', 0x2F}, {'b', 0x30}, {'n', 0x31}, {'m', 0x32}, {',', 0x33}, {'.', 0x34}, {'/', 0x35},
    {'1', 0x78}, {'2', 0x79}, {'3', 0x7A}, {'4', 0x7B}, {'5', 0x7C}, {'6', 0x7D}, {'7', 0x7E},
    {'8', 0x7F}, {'9', 0x80}, {'0', 0x81}, {'-', 0x82}, {'=', 0x83},
}};

constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 14> kCallerCodes{{
    {kF1, 0x116}, {kF1 + 1, 0x117}, {kF1 + 2, 0x118}, {kF1 + 3, 0x119},
    {kHome, 0x107}, {kUp, 0x10D}, {kPgUp, 0x115}, {kLeft, 0x109}, {kRight, 0x10A},
    {kEnd, 0x108}, {kDown, 0x10F}, {kPgDn, 0x114}, {kIns, 0x10E}, {kDel, 0x101},
}};

}  // namespace

std::optional<std::uint16_t> AltKey(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& [key, scan] : kAltScanCodes)
    if (key == c) return static_cast<std::uint16_t>(kExtended + scan);
  return std::nullopt;
}

std::optional<std::uint16_t> CallerCodeOfConsoleKey(std::uint16_t code) {
  for (const auto& [console, caller] : kCallerCodes)
    if (console == code) return caller;
  return std::nullopt;
}

}  // namespace platform::keys
