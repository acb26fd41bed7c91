// kvix/board/local_console.cpp: the sysop's console of this run, held from
// OpenConsoleWindow until the terminal is given back; held by a static that
// outlives the exit handler, so any way out restores the terminal.
#include "kvix/board/local_console.h"

#include <optional>

#include "kvix/board/board_line.h"
#include "kvix/board/console_adapter.h"
#include "kvix/board/startup_output.h"
#include "kvix/terminal/output.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/board_windows.h"

namespace kvix::board {
namespace {

struct OpenConsole {
  explicit OpenConsole(const platform::ConsoleOptions& options) : console(options), echo(console) {}
  platform::Console console;
  ConsoleAdapter echo;
};

// Destroyed after the exit handler (which was installed later), so even an
// end that bypasses RestoreConsole gives the terminal back.
std::optional<OpenConsole>& Held() {
  static std::optional<OpenConsole> held;
  return held;
}

platform::ConsoleOptions BoardConsoleOptions() {
  platform::ConsoleOptions options;
  // Standard output, not the controlling terminal: output sent elsewhere
  // means nobody watches this terminal.
  options.terminalPath = "/dev/stdout";
  options.headless = LineIsStandardOutput();
  return options;
}

}  // namespace

void OpenConsoleWindow() {
  if (Held()) return;
  OpenConsole& open = Held().emplace(BoardConsoleOptions());
  kvix::terminal::Output& out = kvix::terminal::ProcessOutput();
  const bool colour = open.console.colourDisplay();
  const std::uint8_t mainAttr = out.ColourValue(kvix::terminal::kSlotNormal, colour);
  const std::uint8_t statusAttr = out.ColourValue(kvix::terminal::kSlotStatusLine, colour);
  {
    platform::Console::DeferPresent batch(open.console);
    // A screen too small for two windows keeps working without them.
    (void)platform::StartBoardWindows(open.console.windows(), open.console.rows(), mainAttr,
                                      statusAttr);
    open.console.SetCursorShape(platform::CursorShape::Underline);
  }
  out.AttachConsole(&open.echo);
}

void RestoreConsole() {
  std::optional<OpenConsole>& held = Held();
  if (!held) return;
  kvix::terminal::ProcessOutput().AttachConsole(nullptr);
  {
    platform::Console::DeferPresent batch(held->console);
    platform::ShutDownBoardWindows(held->console.windows(), held->console.screen());
  }
  held.reset();
  ShowHeldStartupText();
}

platform::Console* LocalConsole() { return Held() ? &Held()->console : nullptr; }

bool ConsoleHoldsTerminal() { return Held() && !Held()->console.headless(); }

void SuspendConsole() {
  if (Held()) Held()->console.Suspend();
}

void ResumeConsole() {
  if (Held()) Held()->console.Resume();
}

}  // namespace kvix::board
