// kvix/board/console_ansi.cpp: the console's reading of a screen's ANSI
// sequences, kept to the few a text screen uses for colour and layout.
#include "kvix/board/console_ansi.h"

#include <algorithm>
#include <array>
#include <vector>

#include "kvix/board/local_console.h"
#include "kvix/terminal/process_output.h"

namespace kvix::board {
namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kNormalAttribute = 0x07;
constexpr std::uint8_t kBright = 0x08;
constexpr std::uint8_t kBlink = 0x80;
// ANSI colour n is PC colour kPcColour[n].
constexpr std::array<std::uint8_t, 8> kPcColour{0, 4, 2, 6, 1, 5, 3, 7};

// Splits at semicolons, an omitted number counting as 0: "1;31" gives {1, 31} and ";5" gives {0,
// 5}. Only an entirely empty string gives an empty list. The cap at 9999 keeps a long run of
// digits from overflowing the int.
std::vector<int> Numbers(const std::string& parameters) {
  std::vector<int> numbers{0};
  bool any = false;
  for (const char c : parameters) {
    if (c == ';') {
      numbers.push_back(0);
      continue;
    }
    any = true;
    numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 9999);
  }
  if (!any && numbers.size() == 1) numbers.clear();
  return numbers;
}

// A 0 counts as missing, so "ESC[0A" moves up one row just as "ESC[A" does.
int NumberOr(const std::vector<int>& numbers, std::size_t i, int fallback) {
  return i < numbers.size() && numbers[i] != 0 ? numbers[i] : fallback;
}

}  // namespace

// Takes one byte at a time and keeps the state between calls, so a sequence may be spread over
// several calls.
void ConsoleAnsi::Put(platform::WindowLayer& windows, std::uint8_t c) {
  switch (state_) {
    case State::kText:
      if (c == kEsc) {
        state_ = State::kEscape;
        return;
      }
      windows.PutChar(c);
      return;
    case State::kEscape:
      if (c == '[') {
        state_ = State::kParameters;
        parameters_.clear();
        return;
      }
      // Not a sequence after all: the held ESC is shown, then the byte itself. A second ESC is
      // instead held as the possible start of a new sequence.
      state_ = State::kText;
      windows.PutChar(kEsc);
      if (c != kEsc) windows.PutChar(c);
      else state_ = State::kEscape;
      return;
    case State::kParameters:
      if ((c >= '0' && c <= '9') || c == ';') {
        parameters_.push_back(static_cast<char>(c));
        // An overlong sequence is shown as text, which bounds the buffer; the bytes after it are
        // then read as ordinary text.
        if (parameters_.size() > kParameterLimit) ShowCollected(windows);
        return;
      }
      state_ = State::kText;
      // Whatever is neither a digit nor a semicolon ends the sequence; a final byte that Act does
      // not know is dropped together with its parameters.
      Act(windows, static_cast<char>(c));
      return;
  }
}

void ConsoleAnsi::ShowCollected(platform::WindowLayer& windows) {
  windows.PutChar(kEsc);
  windows.PutChar('[');
  windows.PutString(parameters_);
  parameters_.clear();
  state_ = State::kText;
}

void ConsoleAnsi::Act(platform::WindowLayer& windows, char final) {
  const std::vector<int> n = Numbers(parameters_);
  const int x = windows.WhereX(), y = windows.WhereY();
  const int w = windows.Width(), h = windows.Height();
  switch (final) {
    // Window coordinates start at 1, so the relative moves stop at the window's edges.
    case 'A': windows.GotoXY(x, std::max(1, y - NumberOr(n, 0, 1))); break;
    case 'B': windows.GotoXY(x, std::min(h, y + NumberOr(n, 0, 1))); break;
    case 'C': windows.GotoXY(std::min(w, x + NumberOr(n, 0, 1)), y); break;
    case 'D': windows.GotoXY(std::max(1, x - NumberOr(n, 0, 1)), y); break;
    case 'H':
    // The sequence names the row first and GotoXY the column first: "5;10H" becomes GotoXY(10, 5).
    case 'f': windows.GotoXY(NumberOr(n, 1, 1), NumberOr(n, 0, 1)); break;
    case 'J':
      if (n.empty() || n[0] == 0) windows.ClearEos();
      else if (n[0] == 2) windows.Clear();
      break;
    case 'K': windows.ClearEol(); break;
    case 's':
      savedColumn_ = x;
      savedRow_ = y;
      break;
    case 'u': windows.GotoXY(savedColumn_, savedRow_); break;
    // Changes build on the current attribute from left to right. The mask 0xF8 keeps blink,
    // background and brightness, 0x8F keeps blink and foreground: from 0x07, "1;31;44" goes
    // through 0x0F and 0x0C to 0x1C.
    case 'm': {
      std::uint8_t attr = windows.Attr();
      for (const int p : n.empty() ? std::vector<int>{0} : n) {
        if (p == 0) attr = kNormalAttribute;
        else if (p == 1) attr |= kBright;
        else if (p == 5) attr |= kBlink;
        else if (p >= 30 && p <= 37) attr = static_cast<std::uint8_t>((attr & 0xF8) | kPcColour[p - 30]);
        else if (p >= 40 && p <= 47) attr = static_cast<std::uint8_t>((attr & 0x8F) | (kPcColour[p - 40] << 4));
      }
      windows.SetAttr(attr);
      break;
    }
    default: break;
  }
}

// Shows a sequence cut off at the end of the screen rather than losing it, and keeps its colours
// from reaching later output. The saved cursor position stays.
void ConsoleAnsi::Reset(platform::WindowLayer& windows) {
  if (state_ == State::kEscape) windows.PutChar(kEsc);
  if (state_ == State::kParameters) ShowCollected(windows);
  state_ = State::kText;
  windows.SetAttr(kNormalAttribute);
}

namespace {

// One instance for the process, since a sequence's state must survive from one echoed byte to the
// next.
ConsoleAnsi& ScreenEcho() {
  static ConsoleAnsi echo;
  return echo;
}

platform::Console* EchoConsole() {
  if (!kvix::terminal::ProcessOutput().State().localEcho) return nullptr;
  return LocalConsole();
}

}  // namespace

void EchoScreenByte(std::uint8_t c) {
  if (platform::Console* console = EchoConsole()) ScreenEcho().Put(console->windows(), c);
}

// Asks for the console itself, not the echo setting, so a half-read sequence is also ended when
// local echo has been switched off meanwhile.
void EndScreenEcho() {
  if (platform::Console* console = LocalConsole()) ScreenEcho().Reset(console->windows());
}

}  // namespace kvix::board
