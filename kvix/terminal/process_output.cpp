// kvix/terminal/process_output.cpp: the board's one output instance.
// The one Output is made at first use over the process's character tables
// and lives for the whole run.
#include "kvix/terminal/process_output.h"

#include <cstdarg>

namespace kvix::terminal {

// Lets any code write to one shared Output through plain function calls, without passing an output
// object along. The first call through any of these functions builds the static object, and the
// language runs that initialisation once even if several threads arrive together. From then on
// they all act on the same colour, cursor and session state. The functions with a variable
// argument list cannot forward it directly, so they wrap it in a va_list and hand it to the
// matching V-named member.
Output& ProcessOutput() {
  static Output output(ProcessCharTables());
  return output;
}

std::uint8_t OutChar(std::uint8_t c) { return ProcessOutput().OutChar(c); }
void OutNewline() { ProcessOutput().OutNewline(); }
void OutStr(std::string_view text) { ProcessOutput().OutStr(text); }
void OutLine(std::string_view text) { ProcessOutput().OutLine(text); }
void OutBuf(std::span<const std::uint8_t> bytes) { ProcessOutput().OutBuf(bytes); }
void OutRepeat(int count, std::uint8_t c) { ProcessOutput().OutRepeat(count, c); }

int OutPrintf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  // The count is kept in a local because va_end has to run after the member has used args and
  // before this function returns.
  const int n = ProcessOutput().VOutPrintf(format, args);
  va_end(args);
  return n;
}

int OutHiPrintf(int normalSlot, int highSlot, const char* format, ...) {
  std::va_list args;
  // va_start names the last fixed parameter, so args begins after format and the two slots are
  // passed on separately.
  va_start(args, format);
  const int n = ProcessOutput().VOutHiPrintf(normalSlot, highSlot, format, args);
  va_end(args);
  return n;
}

int OutErrPrintf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int n = ProcessOutput().VOutErrPrintf(format, args);
  va_end(args);
  return n;
}

int OutHiStr(int normalSlot, int highSlot, std::string_view text) {
  return ProcessOutput().OutHiStr(normalSlot, highSlot, text);
}
void OutErrStr(std::string_view text) { ProcessOutput().OutErrStr(text); }
void SetColour(int slot) { ProcessOutput().SetColour(slot); }
int CurrentColour() { return ProcessOutput().CurrentColour(); }
void ResetColour(int slot) { ProcessOutput().ResetColour(slot); }
void ClearScreen() { ProcessOutput().ClearScreen(); }
void GotoXY(int column, int row) { ProcessOutput().GotoXY(column, row); }
void ClearEol(int count) { ProcessOutput().ClearEol(count); }
void ClearEos() { ProcessOutput().ClearEos(); }
void CursorLeft(int count) { ProcessOutput().CursorLeft(count); }
void CursorRight(std::string_view text, int count) { ProcessOutput().CursorRight(text, count); }
void AdvanceBlank(int count) { ProcessOutput().AdvanceBlank(count); }
void DeleteChar(std::string_view rest, int count) { ProcessOutput().DeleteChar(rest, count); }
void InsertChar(std::uint8_t c, std::string_view rest, int count) {
  ProcessOutput().InsertChar(c, rest, count);
}
void HLine(int count) { ProcessOutput().HLine(count); }
void Bell() { ProcessOutput().Bell(); }

}  // namespace kvix::terminal
