// kvix/session/chat.cpp: the chat itself, driven by the line editor in its
// chat mode (no prompt, each key in its side's colour, F1 and F2 from the
// console), and the chat log's window at the console.
#include "kvix/session/chat.h"

#include "kvix/board/console_field.h"
#include "kvix/board/local_console.h"
#include "kvix/parser/key_wait.h"
#include "kvix/parser/line_editor.h"
#include "kvix/session/console_status.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/board_windows.h"
#include "platform/console/cp437_literal.h"
#include "platform/console/status_line.h"
#include "platform/time/delay.h"

namespace kvix::session {
namespace {

using namespace platform::cp437_literals;
namespace term = kvix::terminal;

// Runs the sysop's chat with the caller and keeps its optional log. Chat loops over the line
// editor while the key wait's chatActive flag stays set, and hands each finished line to the log
// writer. ToggleChatLog opens or closes that log through a small console window. ChatState is
// shared by them and read by the status line too, so it is changed before a redraw.
constexpr std::size_t kChatLineLimit = 79;
constexpr std::size_t kChatLogNameLimit = 40;
constexpr std::uint16_t kCouldNotOpenPauseMs = 1500;

platform::WindowDefinition ChatLogWindowDefinition() {
  platform::WindowDefinition d;
  d.left = 18;
  d.top = 10;
  d.right = 61;
  d.bottom = 12;
  d.textAttr = d.frameAttr = d.titleAttr = 0x1F;
  d.fill = ' ';
  d.titlePosition = platform::kTitleLeft;
  d.frameStyle = platform::kFrameSingle;
  d.flags = platform::kWindowClearOnShow | platform::kWindowSaveUnder | platform::kWindowFrame;
  d.title = " Open logfile ";
  return d;
}

void WriteToChatLog(const std::string& line) {
  std::optional<platform::Stream>& log = ProcessChat().chatLog;
  // A chat without a log is an ordinary case. Write and flush errors are dropped, so the chat goes
  // on regardless.
  if (!log) return;
  const std::string text = line + "\n";
  (void)log->Write(std::as_bytes(std::span(text.data(), text.size())));
  (void)log->Flush();
}

// The name typed in the window, or nullopt when the sysop gave up.
std::optional<std::string> AskChatLogName(platform::Console& console, int slot) {
  platform::WindowLayer& windows = console.windows();
  if (!windows.Create(slot, ChatLogWindowDefinition(), true)) return std::nullopt;
  std::optional<std::string> name =
      board::ReadConsoleField(console, board::ConsoleFieldLook{}, ProcessChat().chatLogName);
  // An empty name opens nothing. A name that fails to open is still remembered in chatLogName.
  if (name && !name->empty()) {
    ProcessChat().chatLogName = *name;
    ProcessChat().chatLog = platform::Stream::Open(*name, "ab");
    if (!ProcessChat().chatLog) {
      windows.PrintAt(10, 1, 0x9F, "%s", "Kunde inte öppna filen."_cp437);
      console.Present();
      // Holds the error message on the screen before the window is closed below.
      platform::Delay(kCouldNotOpenPauseMs);
    }
  }
  windows.Close(slot);
  windows.Activate(platform::kMainWindowSlot);
  return name;
}

}  // namespace

ChatState& ProcessChat() {
  static ChatState state;
  return state;
}

void ResetYells() {
  ProcessChat().yellCount = 0;
  ProcessChat().yellPending = false;
}

void ToggleChatLog() {
  ChatState& chat = ProcessChat();
  if (chat.chatLog) {
    chat.chatLog.reset();
    DrawConsoleStatus(platform::kStatusChatLog);
    return;
  }
  platform::Console* console = board::LocalConsole();
  if (console == nullptr || console->headless()) return;
  const std::optional<int> slot = console->windows().FreeSlot();
  if (!slot) return;
  (void)AskChatLogName(*console, *slot);
  if (chat.chatLog) DrawConsoleStatus(platform::kStatusChatLog);
}

void Chat() {
  parser::KeyWaitFlags& flags = parser::ProcessKeyWait().Flags();
  if (flags.chatActive) return;
  ChatState& chat = ProcessChat();
  chat.yellPending = false;
  DrawConsoleStatus(platform::kStatusName | platform::kStatusChatHelp);

  // The lock is lifted so the sysop can type, and put back as it was at the end.
  const bool consoleWasLocked = flags.consoleLocked;
  flags.consoleLocked = false;
  const int savedColour = term::CurrentColour();
  term::SetColour(term::kSlotNormal);
  flags.chatActive = true;
  term::ProcessOutput().State().localEcho = true;
  term::OutStr("\nSysop hoppar in\n\n");

  // Lives outside the loop, so that what one Getln call leaves in it is there for the next call.
  std::string carry;
  while (flags.chatActive) {
    std::string line;
    parser::Getln(line, kChatLineLimit, "cw", {&carry});
    // Logged before the carrier test, so the text returned when the caller drops out still reaches
    // the log.
    WriteToChatLog(line);
    if (term::ProcessOutput().State().carrierLost) break;
  }
  // After a lost carrier the flag is still set here; left so, the next Chat would return at its
  // first check.
  flags.chatActive = false;

  // Closed before ShowSessionStatus, which takes its log mark from whether this stream is open.
  chat.chatLog.reset();
  term::SetColour(term::kSlotNormal);
  term::OutLine("\nTillbaka till BBS:en...");
  flags.consoleLocked = consoleWasLocked;
  chat.yellCount = 0;
  ShowSessionStatus();
  term::SetColour(savedColour);
}

}  // namespace kvix::session
