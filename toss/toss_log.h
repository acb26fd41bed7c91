// toss/toss_log.h: the tosser's two output routines.
//  TossLog   formats one line (printf conventions, at most 511 characters),
//            appends it to "<log directory>TOSS.LOG" and writes it to the console.
//  TossPrint the same formatting, console only (progress lines, the spinner).
// The log is opened once in append mode and flushed after every line, so it
// is complete however the run ends. Formats are always literals checked by
// the compiler; text from packets, paths and users is passed as an argument,
// never as a format.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/console/cp437_literal.h"

namespace toss {

using namespace platform::cp437_literals;

// "■ " (CP437 FEh, a blank): the start of every line that announces a phase.
// Passed as an argument ("%s"), so the formats stay literals the compiler checks.
inline const char* const kPhaseMark = "■ "_cp437;

// Where the log goes; empty = the current directory. Console output can be
// silenced for tests (the log file is still written).
void SetLogDirectory(std::string directory);
void SetConsoleOutput(bool on);
// The texts are CP437; with this on, the console gets them as UTF-8 (the
// log file keeps the CP437 bytes).
void SetConsoleUtf8(bool on);
// For a console that is no terminal: with this on, it gets plain UTF-8
// lines ending in LF, nothing drawn again in place (plain_console.h). The
// log file keeps its bytes either way.
void SetConsolePlain(bool on);
// Shows the plain console's unfinished line, if any (at the end of the run).
void FlushConsole();
// Called when the log cannot be opened (the file layer's fatal report).
void SetLogFailureHandler(void (*handler)(const std::string& path));

[[gnu::format(printf, 1, 2)]] void TossLog(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void TossPrint(const char* format, ...);

// Writes bytes to the console as they are (used for the banner and usage).
void ConsoleWrite(std::string_view text);

// One step of the activity spinner: the next of "|\-/" and a backspace.
void Spin();

}  // namespace toss
