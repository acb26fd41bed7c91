// platform/console/bios_keys.h: console key codes as the PC keyboard BIOS
// gave them: a key with a character code is that code (code page 437), a key
// without one is 100h + its scan code.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::keys {

inline constexpr std::uint16_t kExtended = 0x100;

inline constexpr std::uint16_t kCtrlC = 0x03;
inline constexpr std::uint16_t kBackspace = 0x08;
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kEnter = 0x0D;
inline constexpr std::uint16_t kEsc = 0x1B;
inline constexpr std::uint16_t kCtrlSpace = 0x103;  // NUL: Ctrl-2 on the PC keyboard
inline constexpr std::uint16_t kShiftTab = 0x10F;

inline constexpr std::uint16_t kF1 = 0x13B;  // F1-F10: 13Bh-144h
inline constexpr std::uint16_t kF10 = 0x144;
inline constexpr std::uint16_t kShiftF1 = 0x154;  // to 15Dh
inline constexpr std::uint16_t kCtrlF1 = 0x15E;   // to 167h
inline constexpr std::uint16_t kAltF1 = 0x168;    // to 171h
inline constexpr std::uint16_t kF11 = 0x185;
inline constexpr std::uint16_t kF12 = 0x186;

inline constexpr std::uint16_t kHome = 0x147;
inline constexpr std::uint16_t kUp = 0x148;
inline constexpr std::uint16_t kPgUp = 0x149;
inline constexpr std::uint16_t kLeft = 0x14B;
inline constexpr std::uint16_t kCentre = 0x14C;
inline constexpr std::uint16_t kRight = 0x14D;
inline constexpr std::uint16_t kEnd = 0x14F;
inline constexpr std::uint16_t kDown = 0x150;
inline constexpr std::uint16_t kPgDn = 0x151;
inline constexpr std::uint16_t kIns = 0x152;
inline constexpr std::uint16_t kDel = 0x153;

// The sysop keys.
inline constexpr std::uint16_t kAltU = 0x116;
inline constexpr std::uint16_t kAltS = 0x11F;
inline constexpr std::uint16_t kAltD = 0x120;
inline constexpr std::uint16_t kAltH = 0x123;
inline constexpr std::uint16_t kAltJ = 0x124;
inline constexpr std::uint16_t kAltK = 0x125;
inline constexpr std::uint16_t kAltX = 0x12D;
inline constexpr std::uint16_t kAltC = 0x12E;

// Alt with a letter (either case), a digit, "-", "=" or one of "[];'`\,./":
// its code, or nullopt for a key the PC keyboard has no Alt code for.
std::optional<std::uint16_t> AltKey(char c);

// Console keys that the key-wait hands on as the codes of the caller's keys:
// F1-F4 as 116h-119h and the cursor block as the editing codes (Home 107h,
// Up 10Dh, PgUp 115h, Left 109h, Right 10Ah, End 108h, Down 10Fh, PgDn 114h,
// Ins 10Eh, Del 101h); nullopt for every other code.
std::optional<std::uint16_t> CallerCodeOfConsoleKey(std::uint16_t code);

}  // namespace platform::keys
