// kvix/terminal/terminal_type.h: the caller's terminal as the user record
// describes it, and the names the settings dialogue shows.
//
// The five fields are copies of the user record's `TermType`, `ScreenLines`,
// `Charset`, `TermFlags` and `IdleMinutes`; the output layer keeps one copy
// for the session's user and never reads the record itself.
#pragma once

#include <array>
#include <cstdint>

namespace kvix::terminal {

enum class TermType : std::uint8_t { kTty = 0, kAnsiBbs = 1, kVt100 = 2, kVt200 = 3, kAvatar0 = 4 };
inline constexpr std::uint8_t kTermTypeCount = 5;
inline constexpr std::array<const char*, kTermTypeCount> kTermTypeNames = {
    "TTY", "ANSI-BBS", "VT100", "VT200", "AVATAR/0"};

// `TermFlags` bits.
inline constexpr std::uint8_t kTermColours = 0x01;
inline constexpr std::uint8_t kTermAttributes = 0x02;
inline constexpr std::uint8_t kTermDelNotBackspace = 0x04;

struct TerminalSettings {
  std::uint8_t TermType = 0;
  std::uint8_t ScreenLines = 24;  // 0 = no page pausing, else 10-234
  std::uint8_t Charset = 1;
  std::uint8_t TermFlags = 0;
  std::uint8_t IdleMinutes = 5;
};

// A stored type number beyond the table is read as "TTY", the type that
// needs nothing from the terminal.
inline TermType TermTypeOf(const TerminalSettings& s) {
  return s.TermType < kTermTypeCount ? static_cast<TermType>(s.TermType) : TermType::kTty;
}

}  // namespace kvix::terminal
