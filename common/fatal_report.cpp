// common/fatal_report.cpp: report texts and the two program policies.
// Until a program installs its own policy the board's is in force; the line
// numbers and modules quoted are the ones each program has always printed.
#include "common/fatal_report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/memory.h"

namespace common {
namespace {

void WriteToStdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void PlainExit(int code) { std::exit(code); }

// Line numbers are the ones each program has always quoted, so operators who
// know the reports find them unchanged.
constexpr FatalPolicy kKvix{
    .output = WriteToStdout,
    .exitPath = PlainExit,
    .crlfReports = false,
    .fileModule = "file",
    .closeModule = "file",
    .closeLibraryRoutine = "close",
    .memoryModule = "strc",
    .openedPathFormatEnd = "",
    .creat = {15, 16},
    .open = {33, 16},
    .close = {43, 16},
    .write = {58, 16},
    .lseek = {69, 16},
    .fopen = {82, 16},
    .fwrite = {97, 16},
    .fseek = {106, 16},
    .fclose = {43, 16},  // kvix reports a failed stream close like Close
    .get = {119, 16},
    .fget = {137, 16},
    .malloc = {69, 16},
    .realloc = {80, 16},
};

constexpr FatalPolicy kToss{
    .output = WriteToStdout,
    .exitPath = PlainExit,
    .crlfReports = true,
    .fileModule = "..\\common\\file",
    .closeModule = "io",
    .closeLibraryRoutine = "Close",
    .memoryModule = "str",
    .openedPathFormatEnd = "\r\n",
    .creat = {37, 16},
    .open = {60, 1},
    .close = {22, 1},
    .write = {100, 1},
    .lseek = {121, 1},
    .fopen = {140, 1},
    .fwrite = {168, 1},
    .fseek = {183, 1},
    .fclose = {40, 1},
    .get = {201, 1},
    .fget = {219, 1},
    .malloc = {20, 1},
    .realloc = {36, 1},
};

FatalPolicy& Installed() {
  static FatalPolicy policy = kKvix;
  return policy;
}

// glibc answers numbers it does not know with "Unknown error N".
std::string SystemErrorText(int number) {
  const char* text = std::strerror(number);
  if (text == nullptr || std::strncmp(text, "Unknown error", 13) == 0) return "unknown error";
  return text;
}

std::string FirstLine(std::string_view kind, std::string_view routine, std::string_view module,
                      int line) {
  const std::string_view eol = Installed().crlfReports ? "\r\n" : "\n";
  std::string s(eol);
  s += "%%% ";
  s += kind;
  s += " in ";
  s += routine;
  s += "() - File ";
  s += module;
  s += "  Line ";
  s += std::to_string(line);
  s += eol;
  return s;
}

}  // namespace

const FatalPolicy& KvixPolicy() { return kKvix; }
const FatalPolicy& TossPolicy() { return kToss; }

void InstallPolicy(const FatalPolicy& policy) {
  Installed() = policy;
  InstallAllocationFailureReport();
}

const FatalPolicy& CurrentPolicy() { return Installed(); }

void ReportError(std::string_view routine, std::string_view libraryRoutine, int exitCode,
                 std::string_view module, int line) {
  const int number = errno;  // before anything below can change it
  std::string text = FirstLine("Error", routine, module, line);
  if (number != 0) {
    text += "%%% ";
    text += libraryRoutine;
    text += "(): ";
    text += SystemErrorText(number);
    text += "\n\n";
  }
  Installed().output(text);
  errno = 0;
  if (exitCode != 0) ExitThroughPolicy(exitCode);
}

void ReportInternalError(std::string_view routine, std::string_view message,
                         std::string_view module, int line) {
  std::string text = FirstLine("Internal error", routine, module, line);
  text += "%%% ";
  text += message;
  text += "\n";
  Installed().output(text);
}

void ExitThroughPolicy(int code) {
  if (Installed().exitPath != nullptr) Installed().exitPath(code);
  std::exit(code);
}

}  // namespace common
