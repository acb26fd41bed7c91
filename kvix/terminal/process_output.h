// kvix/terminal/process_output.h: the board's one output, and the operations
// every part of the board calls by name (OutPrintf("..."), SetColour(2) ...).
// They act on ProcessOutput(), which translates through ProcessCharTables().
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "kvix/terminal/output.h"

namespace kvix::terminal {

Output& ProcessOutput();

std::uint8_t OutChar(std::uint8_t c);
void OutNewline();
void OutStr(std::string_view text);
void OutLine(std::string_view text);
void OutBuf(std::span<const std::uint8_t> bytes);
void OutRepeat(int count, std::uint8_t c);
[[gnu::format(printf, 1, 2)]] int OutPrintf(const char* format, ...);
[[gnu::format(printf, 3, 4)]] int OutHiPrintf(int normalSlot, int highSlot, const char* format, ...);
[[gnu::format(printf, 1, 2)]] int OutErrPrintf(const char* format, ...);
int OutHiStr(int normalSlot, int highSlot, std::string_view text);
void OutErrStr(std::string_view text);
void SetColour(int slot);
int CurrentColour();
void ResetColour(int slot);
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

}  // namespace kvix::terminal
