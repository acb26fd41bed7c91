// kvix/session/console_status.cpp: the status line's values gathered from
// the session's state at the moment of drawing, so no copy can go stale.
#include "kvix/session/console_status.h"

#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/board/local_console.h"
#include "kvix/board/program_settings.h"
#include "kvix/parser/key_wait.h"
#include "kvix/session/chat.h"
#include "platform/console/board_windows.h"
#include "platform/console/status_line.h"
#include "platform/time/clock.h"

namespace kvix::session {

// Fills one StatusValues from the user, the settings, the key locks and the chat state, then draws
// the requested fields; the two wrappers only choose a fixed set of fields. Callers therefore
// change the state first and redraw afterwards.
void DrawConsoleStatus(std::uint16_t fields) {
  platform::Console* console = board::LocalConsole();
  if (console == nullptr) return;
  const board::CurrentUserState& me = board::CurrentUser();
  const board::ProgramSettings& program = board::Program();
  const parser::KeyWaitFlags& flags = parser::ProcessKeyWait().Flags();
  platform::StatusValues values;
  if (me.number != 0) values.userName = board::Board().names.Name(me.number);
  values.nameBlinking = ProcessChat().yellPending;
  // Port 0 means no serial line, and the speed then keeps its default.
  if (program.linePort != 0) values.lineSpeed = program.lineSpeed;
  values.level = me.user.record.Level;
  const std::uint32_t now = platform::NowSeconds();
  // The comparison guards the unsigned subtraction, which would wrap once the end has passed.
  // Whole minutes are shown: 150 seconds left gives 2, and 59 gives 0.
  values.minutesLeft = program.sessionEnd > now ? static_cast<int>((program.sessionEnd - now) / 60) : 0;
  values.callerKeysLocked = flags.callerKeyboardOff;
  values.consoleKeysLocked = flags.consoleLocked;
  values.chatLogging = ProcessChat().chatLog.has_value();
  // Must stay a named object: it lives to the end of the function and so spans the drawing below.
  platform::Console::DeferPresent batch(*console);
  platform::DrawStatusLine(console->windows(), platform::kStatusWindowSlot, fields, values);
}

void ShowLoginStatus() { DrawConsoleStatus(platform::kStatusLoginFields); }
void ShowSessionStatus() { DrawConsoleStatus(platform::kStatusSessionFields); }

}  // namespace kvix::session
