// platform/console/status_line.h: the sysop status line on the console's last
// row. Each request names the fields to draw and the values to draw them from;
// fields not named keep what the line shows. Texts are code page 437.
//
// Field       column  content
//  clear        -     the whole line blanked in the status attribute
//  logging in   1     "\r Någon loggar in."
//  name         1     "\r %-35s", blinking (attribute bit 7) when nameBlinking
//  speed       51     "Baud: %u" (only when lineSpeed is set: serial sessions)
//  level       64     "Priv: %-2d" (not for level 0)
//  time        74     "%02d:%02d" left, blinking under 5 minutes; blank once up
//  locks       79     "L" caller keys locked, else "l" console keys locked, else " "
//  chat help   41     "F1 Avsluta  F2 Logfil"
//  chat log     1     "*" while the chat is logged, else " "
//  yell        51     "F1 Svara   "
// Invariant: afterwards the window that was active before is active again, its
// cursor and attribute untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/console/window_layer.h"

namespace platform {

inline constexpr std::uint16_t kStatusClear = 0x0001;
inline constexpr std::uint16_t kStatusLoggingIn = 0x0002;
inline constexpr std::uint16_t kStatusName = 0x0004;
inline constexpr std::uint16_t kStatusSpeed = 0x0008;
inline constexpr std::uint16_t kStatusLevel = 0x0010;
inline constexpr std::uint16_t kStatusTime = 0x0020;
inline constexpr std::uint16_t kStatusLocks = 0x0040;
inline constexpr std::uint16_t kStatusChatHelp = 0x0080;
inline constexpr std::uint16_t kStatusChatLog = 0x0100;
inline constexpr std::uint16_t kStatusYell = 0x0200;

// The line at the start of a login, and once a user is logged in.
inline constexpr std::uint16_t kStatusLoginFields =
    kStatusClear | kStatusLoggingIn | kStatusSpeed | kStatusLocks;
inline constexpr std::uint16_t kStatusSessionFields =
    kStatusClear | kStatusName | kStatusLevel | kStatusTime | kStatusSpeed | kStatusLocks;

struct StatusValues {
  std::string userName;               // code page 437
  bool nameBlinking = false;          // the caller called the sysop and got no chat
  std::optional<unsigned> lineSpeed;  // set for sessions on a serial line only
  int level = 0;
  int minutesLeft = 0;                // session time left; 0 or less: time is up
  bool callerKeysLocked = false;
  bool consoleKeysLocked = false;
  bool chatLogging = false;
};

// Draws into the window in statusSlot, in that window's attribute. Nothing
// happens when the slot holds no window.
void DrawStatusLine(WindowLayer& windows, int statusSlot, std::uint16_t fields,
                    const StatusValues& values);

}  // namespace platform
