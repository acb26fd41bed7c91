// kvix/external/drop_files.h: the files a door reads to learn about its
// caller: "DORINFO1.DEF" (12 text lines), "DOOR.SYS" (31 text lines) and
// "KVIXDOOR.DAT" (one binary record of 93 bytes).
//
// The contents are built from DoorFacts, the session's values gathered at
// the moment the code is read, so the layouts are plain functions of them.
// Text files end every line with CR LF, as the doors of the time expect.
//
// KVIXDOOR.DAT, little-endian:
//    0 u16 1              2 u16 lineSpeed (low 16 bits)  4 u32 ProgramStamp
//    8 u16 flags: 01h shown on the local console, 02h console keyboard
//          locked, 04h "Extra säkerhet"
//   10 u8 TermType  11 u8 ScreenLines  12 u8 Charset  13 u8 TermFlags
//   14 u16 user number  16 u16 minutes left  18 u8 linePort (low byte)
//   19 u8 FlowControl  20 u8 Level  21 [36] name  57 [36] RealName
//   (both names NUL-terminated; the bytes after the NUL are zero)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvix::external {

struct DoorFacts {
  std::string bbsName;
  std::string sysopName;   // user 1's name
  std::string userName;    // from the name table
  std::string realName;
  std::string phone;
  std::uint16_t userNumber = 0;
  std::uint8_t level = 0, termType = 0, screenLines = 0, charset = 0, termFlags = 0;
  std::uint16_t loginCount = 0;
  bool expert = false;
  std::uint16_t linePort = 0;   // 0 at the console
  std::uint32_t lineSpeed = 0;  // 0 at the console
  std::uint32_t secondsLeft = 0;
  bool localEcho = false, keyboardLocked = false, extraSafety = false;
  std::uint32_t programStamp = 0;
  std::uint8_t flowControl = 0;
  int screenHeight = 0;
};

inline constexpr const char* kDorinfoName = "DORINFO1.DEF";
inline constexpr const char* kDoorSysName = "DOOR.SYS";
inline constexpr const char* kBoardDoorName = "KVIXDOOR.DAT";
inline constexpr std::size_t kBoardDoorSize = 93;

// `variant` (*Q before *D): an AVATAR/0 caller is written as graphics 1.
std::string DorinfoText(const DoorFacts& facts, bool variant);
std::string DoorSysText(const DoorFacts& facts);
std::array<std::byte, kBoardDoorSize> BoardDoorRecord(const DoorFacts& facts);

}  // namespace kvix::external
