// kvix/session/sysop_keys.cpp: one routine per sysop key, chosen by a switch
// on the console key code.
#include "kvix/session/sysop_keys.h"

#include <random>
#include <vector>

#include "common/system_record.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_line.h"
#include "kvix/board/current_user.h"
#include "kvix/board/local_console.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"
#include "kvix/parser/key_codes.h"
#include "kvix/parser/key_wait.h"
#include "kvix/parser/line_editor.h"
#include "kvix/session/chat.h"
#include "kvix/session/console_status.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "platform/console/bios_keys.h"
#include "platform/console/board_windows.h"
#include "platform/console/console_shell.h"
#include "platform/console/cp437_literal.h"
#include "platform/console/status_line.h"
#include "platform/system/process_memory.h"
#include "platform/time/clock.h"

namespace kvix::session {
namespace {

using namespace platform::cp437_literals;
namespace keys = platform::keys;
namespace term = kvix::terminal;

// Carries out the sysop's console keys on the running session. HandleSysopKey is the entry: it
// picks one routine per key code and returns what the waiting input routine should see, which is
// kKeyNone for a key used up here. The routines share process-wide state: the key wait's flags,
// the program settings, the session tables and the current user's record. A routine that its
// system flag or the session's state forbids returns silently before changing anything.
// InstallSysopConsole hooks all this into the key wait and has to run before sysop keys arrive
// through it.
constexpr std::uint8_t kLowestLevel = 1;
constexpr std::uint8_t kHighestLevel = 10;
constexpr std::uint8_t kShellLevel = 9;
constexpr std::uint32_t kMinute = 60;

bool SysFlag(std::uint16_t bit) { return (board::Board().system.record.SysFlags & bit) != 0; }
// A linePort of 0 means no serial line; the echo and console-lock toggles then do nothing.
bool SerialSession() { return board::Program().linePort != 0; }
// Returned by reference, so assignments through it change the key wait's own flags.
parser::KeyWaitFlags& Flags() { return parser::ProcessKeyWait().Flags(); }

void ToggleCallerKeys() {
  // No system flag is asked here. While this lock is on, ToggleConsoleKeys refuses to act.
  Flags().callerKeyboardOff = !Flags().callerKeyboardOff;
  DrawConsoleStatus(platform::kStatusLocks);
}

void ToggleEcho() {
  if (!SerialSession()) return;
  bool& echo = term::ProcessOutput().State().localEcho;
  // The flag is tested only when echo is off, that is, when this key would switch it on; switching
  // off passes.
  if (!echo && SysFlag(common::kSysExtraSafety)) return;
  echo = !echo;
  if (echo) return;
  // With echo now off, the main window is cleared so that text already echoed does not stay on the
  // console. Activating it changes the active slot, so the old one is noted first and put back. If
  // activation fails the clear is skipped, as it would hit another window.
  if (platform::Console* console = board::LocalConsole()) {
    platform::WindowLayer& w = console->windows();
    const std::optional<int> active = w.ActiveSlot();
    if (w.Activate(platform::kMainWindowSlot)) w.Clear();
    if (active) w.Activate(*active);
  }
}

void ShowDebugWindow() {
  if (SysFlag(common::kSysKeyboardLocked)) return;
  platform::Console* console = board::LocalConsole();
  if (console == nullptr) return;
  platform::WindowLayer& w = console->windows();
  const std::optional<int> slot = w.FreeSlot();
  // With no free slot, or if creation fails, it returns before waiting for a key.
  if (!slot || !w.Create(*slot, platform::DebugWindowDefinition(), true)) return;
  const board::SessionTables& t = board::Tables();
  const board::CurrentUserState& me = board::CurrentUser();
  const std::uint16_t c = t.currentConf;
  // Counts are read only for a conference the table knows; otherwise the window shows 0 for them.
  const bool known = t.counts.IsKnown(c);
  const platform::ProcessMemory memory = platform::ReadProcessMemory();
  {
    // The inner braces end this deferral before ReadKey, so it is not in force while the window
    // waits for its key.
    platform::Console::DeferPresent batch(*console);
    w.Printf("\n Conference %s #%d\r\n", text::ConfNameOf(me.number, c, 0, false).c_str(), int{c});
    w.Printf(" Messages in conf %d\r\n", known ? static_cast<int>(t.counts.nMsgs[c]) : 0);
    w.Printf(" Read messages %d\r\n", known ? static_cast<int>(t.counts.nRead[c]) : 0);
    w.Printf(" confp %d\r\n", static_cast<int>(board::Reading().readingPosition));
    w.Printf(" nUnread %d\r\n", known ? static_cast<int>(t.Unread(c)) : 0);
    w.Printf(" nMarked = %d\r\n", int{me.user.record.MarkedCount});
    w.Printf(" Marked = %xh\r\n", unsigned{me.user.record.MarkedPos});
    w.Printf(" Modified 1 = %xh\r\n", unsigned{me.user.UserDirty});
    w.Printf(" Modified 2 = %xh\r\n", unsigned{me.user.MarkedDirty});
    // The casts give %llu the type it requires, whatever the width of the fields. The next line
    // divides by 1024, so 1048576 bytes print as 1024 KB.
    w.Printf(" Stack ledigt %llu bytes\r\n", static_cast<unsigned long long>(memory.stackFreeBytes));
    w.Printf(" Minne ledigt %llu KB\r\n", static_cast<unsigned long long>(memory.freeMemoryBytes / 1024));
  }
  (void)console->ReadKey(-1);  // any key closes it
  w.Close(*slot);
  // Focus goes to the main window, whichever one was active before.
  w.Activate(platform::kMainWindowSlot);
}

void HangUp() {
  if (SysFlag(common::kSysKeyboardLocked)) return;
  std::random_device seed;
  std::mt19937 noise(seed());
  // Both bounds are inclusive, so 3 to 22 random bytes go out; each keeps the low 8 bits of a
  // generator value.
  std::vector<std::uint8_t> bytes(std::uniform_int_distribution<std::size_t>(3, 22)(noise));
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(noise());
  term::ProcessOutput().SendRawBytes(bytes);
  // The bytes must leave before DTR drops, or they could be lost with the line. Afterwards the
  // routine returns normally; it does not quit the program itself.
  term::ProcessOutput().DrainOutput();
  board::BoardLine().SetDTR(false);
}

void Shell() {
  if (SysFlag(common::kSysKeyboardLocked)) return;
  // With extra safety on, level 8 is refused and level 9 passes.
  if (SysFlag(common::kSysExtraSafety) && board::CurrentUser().user.record.Level < kShellLevel) return;
  platform::Console* console = board::LocalConsole();
  if (console == nullptr || console->headless()) return;  // a shell belongs to a console's own terminal
  // The notices are written in the normal colour, so the caller's current colour is kept here and
  // restored after the shell.
  const int colour = term::CurrentColour();
  term::SetColour(term::kSlotNormal);
  term::OutStr("\nSysop har hoppat ut i DOS..."_cp437);
  // Sent out completely before the shell takes over, so the caller is not left without the notice.
  term::ProcessOutput().DrainOutput();
  // Leaving at 1000 and returning at 1300 moves a sessionEnd of 5000 to 5300.
  const std::uint32_t left = platform::NowSeconds();
  (void)platform::RunShellOnConsole(*console);
  // The shell's time is not the caller's.
  board::Program().sessionEnd += platform::NowSeconds() - left;
  term::OutStr(" Sysop är tillbaka."_cp437);
  term::SetColour(colour);
  ShowSessionStatus();
}

void ToggleConsoleKeys() {
  if (!SerialSession() || Flags().chatActive || Flags().callerKeyboardOff) return;
  if (SysFlag(common::kSysExtraSafety)) return;
  Flags().consoleLocked = !Flags().consoleLocked;
  DrawConsoleStatus(platform::kStatusLocks);
}

void ChangeLevel(int step) {
  if (SysFlag(common::kSysPrivLocked) || board::CurrentUser().number == 0) return;
  std::uint8_t& level = board::CurrentUser().user.record.Level;
  // Computed as int, so level 1 less one is 0 and is refused by the range check rather than
  // wrapping in the unsigned byte.
  const int changed = level + step;
  if (changed < kLowestLevel || changed > kHighestLevel) return;
  level = static_cast<std::uint8_t>(changed);
  // Cached rights may have been worked out at the old level, so all are marked unknown.
  board::Tables().rights.fill(board::kRightsUnknown);
  DrawConsoleStatus(platform::kStatusLevel);
}

void ChangeTime(int minutes) {
  std::uint32_t& end = board::Program().sessionEnd;
  // An end time of 0 is left alone by both keys.
  if (end == 0) return;
  // Only the sign of the argument counts; the step is one minute either way. An end of 60 or less
  // becomes 0, since the unsigned subtraction would wrap.
  if (minutes < 0) end = end > kMinute ? end - kMinute : 0;
  else end += kMinute;
  DrawConsoleStatus(platform::kStatusTime);
}

}  // namespace

int HandleSysopKey(std::uint16_t key) {
  switch (key) {
    case keys::kAltU: ToggleCallerKeys(); return parser::kKeyNone;
    case keys::kAltS: ToggleEcho(); return parser::kKeyNone;
    case keys::kAltD: ShowDebugWindow(); return parser::kKeyNone;
    case keys::kAltH: HangUp(); return parser::kKeyNone;
    case keys::kAltJ: Shell(); return parser::kKeyNone;
    case keys::kAltK: ToggleConsoleKeys(); return parser::kKeyNone;
    case keys::kAltC:
      // A key pressed during a chat must not start a second chat inside the first.
      if (Flags().chatActive) return parser::kKeyNone;
      Chat();
      return parser::kKeyRedraw;
    // Relies on the function keys having consecutive codes: F1 plus 4 is F5.
    case keys::kF1 + 4: ChangeLevel(-1); return parser::kKeyNone;  // F5
    case keys::kF1 + 5: ChangeLevel(+1); return parser::kKeyNone;  // F6
    case keys::kF1 + 6: ChangeTime(-1); return parser::kKeyNone;   // F7
    case keys::kF1 + 7: ChangeTime(+1); return parser::kKeyNone;   // F8
    // Other console keys are translated to the caller's editing codes; a key without such a code
    // becomes kKeyNone.
    default: return static_cast<int>(keys::CallerCodeOfConsoleKey(key).value_or(parser::kKeyNone));
  }
}

void ResetSysopLocks() {
  // Clears the flags only; the status line is not redrawn here.
  Flags().callerKeyboardOff = false;
  Flags().consoleLocked = false;
}

void InstallSysopConsole() {
  parser::KeyWaitHooks& hooks = parser::ProcessKeyWait().Hooks();
  hooks.consoleKeyHandler = HandleSysopKey;
  // The status line's clock follows the key wait's minute.
  hooks.clockChecks = [checks = hooks.clockChecks](std::uint32_t now, std::uint32_t idleDeadline) {
    // The earlier check was copied into the lambda before being replaced. It still runs first and
    // its answer is passed on; an empty one counts as no warning. Installing twice would wrap the
    // lambda in itself and draw the time twice.
    const bool warned = checks && checks(now, idleDeadline);
    if (board::CurrentUser().number != 0) DrawConsoleStatus(platform::kStatusTime);
    return warned;
  };
  parser::ProcessChatHooks().toggleChatLog = ToggleChatLog;
}

}  // namespace kvix::session
