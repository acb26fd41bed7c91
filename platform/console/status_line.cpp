// platform/console/status_line.cpp: drawing the status line's fields.
// A field is drawn only when the request names it, and the window active
// before is active again afterwards.
#include "platform/console/status_line.h"

#include "platform/console/cp437_literal.h"

namespace platform {
namespace {

constexpr std::uint8_t kBlink = 0x80;

// The caller's lock wins when both are set. With neither, the space wipes a letter drawn earlier.
char LocksMark(const StatusValues& values) {
  if (values.callerKeysLocked) return 'L';
  if (values.consoleKeysLocked) return 'l';
  return ' ';
}

void DrawTime(WindowLayer& windows, std::uint8_t attr, int minutesLeft) {
  if (minutesLeft <= 0) {
    windows.PrintAt(74, 1, attr, "     ");  // an expired clock must not linger on the line
    return;
  }
  // 4 minutes blinks, 5 does not. Setting bit 7 keeps the colours: 07h becomes 87h.
  const std::uint8_t timeAttr = minutesLeft < 5 ? static_cast<std::uint8_t>(attr | kBlink) : attr;
  // 125 minutes shows as "02:05".
  windows.PrintAt(74, 1, timeAttr, "%02d:%02d", minutesLeft / 60, minutesLeft % 60);
}

}  // namespace

void DrawStatusLine(WindowLayer& windows, int statusSlot, std::uint16_t fields,
                    const StatusValues& values) {
  // Must be read before Activate() changes it; empty when no window was active, and then there is
  // none to return to.
  const std::optional<int> before = windows.ActiveSlot();
  if (!windows.Activate(statusSlot)) return;
  const std::uint8_t attr = windows.Attr();
  // Clearing comes first, or it would wipe the fields drawn below. Later fields also overwrite
  // earlier ones that share columns, as the name does with the login text.
  if (fields & kStatusClear) windows.Clear();
  if (fields & kStatusLoggingIn) windows.PrintAt(1, 1, attr, "\r Någon loggar in."_cp437);
  if (fields & kStatusName) {
    const std::uint8_t nameAttr = values.nameBlinking ? static_cast<std::uint8_t>(attr | kBlink) : attr;
    // Padding to 35 characters wipes the tail of a longer name drawn before.
    windows.PrintAt(1, 1, nameAttr, "\r %-35s", values.userName.c_str());
  }
  // A speed that is not set draws nothing, so without kStatusClear the old text stays.
  if ((fields & kStatusSpeed) && values.lineSpeed)
    windows.PrintAt(51, 1, attr, "Baud: %u", *values.lineSpeed);
  if ((fields & kStatusLevel) && values.level != 0)
    windows.PrintAt(64, 1, attr, "Priv: %-2d", values.level);
  if (fields & kStatusTime) DrawTime(windows, attr, values.minutesLeft);
  if (fields & kStatusLocks) windows.PrintAt(79, 1, attr, "%c", LocksMark(values));
  // These 21 characters fill columns 41 to 61 and so cover the speed at 51.
  if (fields & kStatusChatHelp) windows.PrintAt(41, 1, attr, "F1 Avsluta  F2 Logfil");
  if (fields & kStatusChatLog) windows.PrintAt(1, 1, attr, "%c", values.chatLogging ? '*' : ' ');
  // The trailing spaces make 11 characters, enough to cover "Baud: 38400".
  if (fields & kStatusYell) windows.PrintAt(51, 1, attr, "F1 Svara   ");
  if (before) windows.Activate(*before);
}

}  // namespace platform
