// common/fatal_report.h: the two reports that end (or interrupt) a program
// when the environment fails under it, and the per-program policy behind them.
//
// kvix and toss carry the same store layer but report differently: where the
// text goes, the line ends, the module names and line numbers quoted, and the
// exit codes. Each program installs its FatalPolicy once at start, before it
// touches the store; until then KvixPolicy() is in force.
//
// Formats (each "%%%" below is printed as three percent signs):
//   ReportError:          "\n%%% Error in <routine>() - File <module>  Line <line>\n"
//                         then, when errno != 0,
//                         "%%% <library routine>(): <system text>\n\n" and errno = 0
//   ReportInternalError:  "\n%%% Internal error in <routine>() - File <module>  Line <line>\n"
//                         "%%% <message>\n"
// Under a policy with crlfReports the "\n" at the start and end of the first
// line become "\r\n".
// Invariants:
//  1. ReportError with a non-zero exit code never returns: it leaves through
//     the policy's exitPath, which runs the program's exit handler.
//  2. After any ReportError errno is 0, so a later report quotes only a new error.
#pragma once

#include <string_view>

namespace common {

// Where a checked wrapper's report points and how the program then ends.
struct ReportSite {
  int line;
  int exitCode;
};

struct FatalPolicy {
  // Receives every report text (kvix: terminal output in the error colour).
  void (*output)(std::string_view text);
  // Ends the program with the code, running its exit handler; must not return
  // (std::exit is used should it return anyway).
  void (*exitPath)(int code);
  bool crlfReports;              // toss: "\r\n" at both ends of the first line
  std::string_view fileModule;   // module quoted by the file wrappers
  std::string_view closeModule;  // module quoted by Close and Fclose
  std::string_view closeLibraryRoutine;  // library routine quoted by Close
  std::string_view memoryModule;         // module quoted by Malloc and Realloc
  std::string_view openedPathFormatEnd;  // after "File '%s'": "" or "\r\n"
  ReportSite creat, open, close, write, lseek, fopen, fwrite, fseek, fclose;
  ReportSite get, fget;          // "To few bytes read"
  ReportSite malloc, realloc;
};

const FatalPolicy& KvixPolicy();  // output to stdout, std::exit; the default
const FatalPolicy& TossPolicy();  // output to stdout, std::exit

// Copies the policy; a program calls it once at start with its own output and
// exit path filled in (for example: FatalPolicy p = TossPolicy(); p.exitPath = ...).
void InstallPolicy(const FatalPolicy& policy);
const FatalPolicy& CurrentPolicy();

// libraryRoutine may be empty (an empty name is printed). exitCode 0 returns.
void ReportError(std::string_view routine, std::string_view libraryRoutine, int exitCode,
                 std::string_view module, int line);
void ReportInternalError(std::string_view routine, std::string_view message,
                         std::string_view module, int line);

// Ends the program through the policy's exit path (used after ReportInternalError
// where the store layer must not go on).
[[noreturn]] void ExitThroughPolicy(int code);

}  // namespace common
