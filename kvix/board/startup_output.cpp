// kvix/board/startup_output.cpp: start-up and exit messages to the output,
// the console's main window and the starting terminal; while the console
// holds that terminal the text is kept, and written there in UTF-8 once
// the console has given it back.
#include "kvix/board/startup_output.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "kvix/board/board_line.h"
#include "kvix/board/local_console.h"
#include "kvix/terminal/output.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437.h"

namespace kvix::board {
namespace {

// At namespace scope, so it is initialised before the exit handler is
// registered and therefore still alive when the handler shows it.
std::string heldText;

std::string& HeldText() { return heldText; }

void WriteStandardOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void NoteOnTerminal(std::string_view text) {
  if (ConsoleHoldsTerminal()) {
    HeldText().append(text);
    return;
  }
  if (LineIsStandardOutput()) return;
  WriteStandardOutput(text);
}

// Straight into the console's active window, as the output's echo would show
// it: each newline as CR LF.
void EchoLocally(std::string_view text) {
  platform::Console* console = LocalConsole();
  if (console == nullptr) return;
  std::string shown;
  for (const char c : text) {
    if (c == '\n') shown.push_back('\r');
    shown.push_back(c);
  }
  console->windows().PutString(shown);
}

// The terminal the console drew on shows Unicode; the texts are code page 437.
std::string Utf8FromCp437(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      platform::AppendUtf8(platform::Cp437ToUnicode(byte), out);
    }
  }
  return out;
}

}  // namespace

void ShowStartupText(std::string_view text) {
  NoteOnTerminal(text);
  kvix::terminal::Output& out = kvix::terminal::ProcessOutput();
  if (out.State().carrierLost) {
    EchoLocally(text);
    return;
  }
  out.OutStr(text);
}

void ShowStartupLine(std::string_view text) {
  ShowStartupText(text);
  if (text.empty() || text.back() != '\n') ShowStartupText("\n");
}

void ShowLocalText(std::string_view text) {
  NoteOnTerminal(text);
  EchoLocally(text);
}

void ShowReport(std::string_view text) {
  kvix::terminal::Output& out = kvix::terminal::ProcessOutput();
  const int previous = out.CurrentColour();
  out.SetColour(kvix::terminal::kSlotError);
  ShowStartupText(text);
  out.SetColour(previous);
}

void ShowHeldStartupText() {
  std::string& held = HeldText();
  if (held.empty() || LineIsStandardOutput()) return;
  WriteStandardOutput(Utf8FromCp437(held));
  held.clear();
}

}  // namespace kvix::board
