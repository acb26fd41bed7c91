// kvix/parser/key_codes.h: the editing key codes every input routine acts on.
// Codes below 256 are characters of the internal set (CP437); 256 and above
// are editing functions. 0 means "nothing to act on": the caller waits again.
#pragma once

#include <cstdint>

namespace kvix::parser {

inline constexpr int kKeyNone = 0;
inline constexpr int kKeyTab = 9;           // complete from history
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyBackspace = 0x100;  // delete left of the cursor
inline constexpr int kKeyDelete = 0x101;     // delete at the cursor
inline constexpr int kKeyCtrlT = 0x103;
inline constexpr int kKeyDeleteToEnd = 0x104;
inline constexpr int kKeyDeleteLine = 0x105;
inline constexpr int kKeyCtrlN = 0x106;
inline constexpr int kKeyHome = 0x107;
inline constexpr int kKeyEnd = 0x108;
inline constexpr int kKeyLeft = 0x109;
inline constexpr int kKeyRight = 0x10A;
inline constexpr int kKeyCtrlA = 0x10B;
inline constexpr int kKeyCtrlF = 0x10C;
inline constexpr int kKeyHistoryOlder = 0x10D;
inline constexpr int kKeyInsertMode = 0x10E;
inline constexpr int kKeyHistoryNewer = 0x10F;
inline constexpr int kKeyRedraw = 0x110;     // also after a time warning
inline constexpr int kKeyExitZ = 0x111;
inline constexpr int kKeyExitEsc = 0x112;
inline constexpr int kKeyRestore = 0x113;
inline constexpr int kKeyCtrlC = 0x114;
inline constexpr int kKeyCtrlR = 0x115;
inline constexpr int kKeyChatEnd = 0x116;
inline constexpr int kKeyChatLog = 0x117;
inline constexpr int kKeyF3 = 0x118;
inline constexpr int kKeyF4 = 0x119;
inline constexpr int kKeyCtrlOI = 0x11A;
inline constexpr int kKeyCtrlQR = 0x11B;
inline constexpr int kKeyCtrlQC = 0x11C;

inline constexpr bool IsEditingCode(int key) { return key >= 0x100; }

}  // namespace kvix::parser
