// kvix/terminal/output.h: everything the board shows goes through here, to the
// caller's line (translated through outTable) and, as an echo, to the sysop's
// console (untranslated CP437).
//
// Wiring: the start-up code attaches a LineSink (none = a console session),
// a ConsoleSink and a TerminalInput, installs the system record's colour
// tables, and after login the user's TerminalSettings. All attachments are
// non-owning; each attached object must outlive its attachment (attach
// nullptr to detach).
//
// Invariants between any two calls:
//  1. While state.carrierLost is set no operation sends anything to the line
//     or writes anything on the console.
//  2. A block write to a caller whose carrier has dropped returns at once:
//     every short write is followed by a carrier check.
//  3. curFg/curBg/boldOn/reverseOn/blinkOn describe the caller's terminal
//     after the last sequence sent; curFg == -1 means "unknown", and the next
//     colour change then starts with a reset.
//  4. linesLeft only counts down while positive, so with paging off (a screen
//     height of 0) it never reaches 0 again and no page pause appears.
//  5. Formatted output is cut at 511 characters (control sequences at 253
//     parameter bytes); nothing is ever written past a buffer.
//
// Formats are always literals of the program; a text from anywhere else
// (a user's name, a stored text) is shown with OutStr, OutHiStr or
// OutErrStr, or passed as a "%s" argument.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <span>
#include <string_view>

#include "kvix/terminal/char_tables.h"
#include "kvix/terminal/console_sink.h"
#include "kvix/terminal/line_sink.h"
#include "kvix/terminal/terminal_input.h"
#include "kvix/terminal/terminal_type.h"

namespace kvix::terminal {

inline constexpr int kColourSlots = 19;
inline constexpr std::size_t kOutBufSize = 133;
inline constexpr std::size_t kFormatBufSize = 512;
inline constexpr std::size_t kCsiBufSize = 256;

// Colour slots the rest of the program names.
inline constexpr int kSlotNormal = 0;
inline constexpr int kSlotHighlight = 1;
inline constexpr int kSlotPrompt = 2;
inline constexpr int kSlotError = 3;
inline constexpr int kSlotStatusLine = 4;
inline constexpr int kSlotTextBody = 6;
inline constexpr int kSlotLineNumber = 7;
inline constexpr int kSlotQuote = 9;
inline constexpr int kSlotValue = 12;
inline constexpr int kSlotColumn1 = 13;
inline constexpr int kSlotKludge = 17;
inline constexpr int kSlotWarning = 18;

// The flags other parts read and set (the session, the key-wait, the line).
struct OutputState {
  bool carrierLost = false;
  bool outputAborted = false;
  std::int16_t linesLeft = 24;
  bool localEcho = true;
  bool abortKeysOn = false;
  bool breakOnAbort = false;  // the system flag "Använd break"
  // The session's screen height for paging (0 = none) and its saved copy;
  // the session sets both at login, the key-wait reloads linesLeft from it.
  std::int16_t screenHeight = 0;
  std::int16_t savedScreenHeight = 0;
};

class Output {
 public:
  explicit Output(CharTables& tables);

  void AttachLine(LineSink* line) { line_ = line; }
  void AttachConsole(ConsoleSink* console) { console_ = console; }
  void AttachInput(TerminalInput* input) { input_ = input; }
  bool HasLine() const { return line_ != nullptr; }

  // The system record's `AttrTable` and `ColourTable` (19 bytes each).
  void SetColourTables(std::span<const std::uint8_t> attrTable,
                       std::span<const std::uint8_t> colourTable);
  // The session user's terminal: type, flags and set govern every operation.
  void SetTerminal(const TerminalSettings& settings) { terminal_ = settings; }
  const TerminalSettings& Terminal() const { return terminal_; }

  OutputState& State() { return state_; }
  const OutputState& State() const { return state_; }
  CharTables& Tables() { return tables_; }

  // Character output.
  std::uint8_t OutChar(std::uint8_t c);
  void OutNewline();
  void OutStr(std::string_view text);  // ends at a NUL, if any
  void OutLine(std::string_view text);
  void OutBuf(std::span<const std::uint8_t> bytes);
  void OutBuf(std::string_view bytes);
  void OutRepeat(int count, std::uint8_t c);
  [[gnu::format(printf, 2, 3)]] int OutPrintf(const char* format, ...);
  int VOutPrintf(const char* format, std::va_list args);
  [[gnu::format(printf, 4, 5)]] int OutHiPrintf(int normalSlot, int highSlot, const char* format, ...);
  int VOutHiPrintf(int normalSlot, int highSlot, const char* format, std::va_list args);
  // The "~" markup on a finished text; returns its length, markup included.
  int OutHiStr(int normalSlot, int highSlot, std::string_view text);
  [[gnu::format(printf, 2, 3)]] int OutErrPrintf(const char* format, ...);
  int VOutErrPrintf(const char* format, std::va_list args);
  void OutErrStr(std::string_view text);

  // Raw to the line: no translation, no echo, nothing without a line.
  [[gnu::format(printf, 2, 3)]] void SendCsi(const char* format, ...);
  [[gnu::format(printf, 2, 3)]] void SendRaw(const char* format, ...);
  void SendRawBytes(std::span<const std::uint8_t> bytes);
  // To the line alone, bytes already through outTable: in UTF-8 for a caller
  // using that set, as they are otherwise (a screen file shown byte by byte).
  void SendTextBytes(std::span<const std::uint8_t> bytes);
  // To the console alone, as they are: what another program shows the caller.
  void EchoOnConsole(std::span<const std::uint8_t> bytes) { Echo(bytes); }
  // To the console alone, whether the session is echoed there or not: what
  // the system operator is told about the call itself.
  void ReportOnConsole(std::span<const std::uint8_t> bytes) {
    if (console_ != nullptr && !bytes.empty()) console_->Put(bytes);
  }

  // Colours.
  void SetColour(int slot);
  int CurrentColour() const { return curSlot_; }
  void ResetColour(int slot);
  std::uint8_t ColourValue(int slot, bool colourMode) const;

  // Screen operations; columns and rows are 1-based.
  void ClearScreen();
  void GotoXY(int column, int row);
  void ClearEol(int count);
  void ClearEos();
  void CursorLeft(int count);
  void CursorRight(std::string_view text, int count);
  void AdvanceBlank(int count);
  void DeleteChar(std::string_view rest, int count);
  void InsertChar(std::uint8_t c, std::string_view rest, int count);
  void HLine(int count);
  void Bell();
  void PagePause();

  // Line state kept with the output flags: carrier, draining, abort keys.
  // CheckCarrier: true while the carrier is there (or there is no line).
  bool CheckCarrier();
  void DrainOutput();
  // Returns 1 when an abort key was pending (and handles it).
  int SetAbortKeys(bool on);
  void Purge();

 private:
  enum class PauseKey { kNone, kGo, kStop };

  void WriteBlock(std::span<const std::uint8_t> bytes);
  // Text after outTable: as it is, or in UTF-8 for a caller using that set.
  void WriteText(std::span<const std::uint8_t> bytes);
  void Echo(std::span<const std::uint8_t> bytes);
  void EchoRepeat(int count, std::uint8_t c);
  ConsoleSink* LocalEcho() const { return state_.localEcho ? console_ : nullptr; }
  void MoveLocalCursor(int columns);
  void RewriteLocally(std::string_view rest, int backBy);
  void CountLine();
  void HandleAbortReply(std::uint16_t reply);
  void LoseCarrier();
  PauseKey ClassifyPauseKey(int key) const;
  bool EndPauseOn(PauseKey key);
  bool Silent() const { return state_.carrierLost; }
  TermType Type() const { return TermTypeOf(terminal_); }

  CharTables& tables_;
  LineSink* line_ = nullptr;
  ConsoleSink* console_ = nullptr;
  TerminalInput* input_ = nullptr;
  OutputState state_;
  TerminalSettings terminal_{};
  std::array<std::uint8_t, kColourSlots> attrTable_{};
  std::array<std::uint8_t, kColourSlots> colourTable_{};

  int curSlot_ = 0;
  int curFg_ = -1;
  int curBg_ = -1;
  bool boldOn_ = false;
  bool reverseOn_ = false;
  bool blinkOn_ = false;
};

}  // namespace kvix::terminal
