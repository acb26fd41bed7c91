// toss/toss_log.cpp: the log file and the console; see toss_log.h.
#include "toss/toss_log.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/console/cp437.h"
#include "toss/plain_console.h"

namespace toss {
namespace {

std::string logDirectory;
bool consoleOn = true;
bool consoleUtf8 = false;
void (*logFailure)(const std::string& path) = nullptr;
unsigned spinStep = 0;

constexpr std::size_t kLineBuffer = 512;

std::string FormatLine(const char* format, va_list args) {
  char line[kLineBuffer];
  const int n = std::vsnprintf(line, sizeof line, format, args);
  if (n < 0) return {};
  return std::string(line, static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n)
                                                                      : sizeof line - 1);
}

// The open log and the path it was opened under; a new log directory
// opens the file there at the next line.
std::FILE* logFile = nullptr;
std::string logPath;

void AppendToLog(const std::string& text) {
  const std::string path = logDirectory + "TOSS.LOG";
  if (logFile != nullptr && path != logPath) {
    std::fclose(logFile);
    logFile = nullptr;
  }
  if (logFile == nullptr) {
    logFile = std::fopen(path.c_str(), "ab");
    if (logFile == nullptr) {
      if (logFailure != nullptr) logFailure(path);
      return;
    }
    logPath = path;
  }
  std::fwrite(text.data(), 1, text.size(), logFile);
  // Each line reaches the file before the run goes on, so a killed run's
  // log still ends with its last line.
  std::fflush(logFile);
}

// Set while the console is no terminal.
std::optional<PlainConsole> plainConsole;

void WriteOut(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

void SetLogDirectory(std::string directory) { logDirectory = std::move(directory); }
void SetConsoleOutput(bool on) { consoleOn = on; }
void SetLogFailureHandler(void (*handler)(const std::string& path)) { logFailure = handler; }

void SetConsoleUtf8(bool on) { consoleUtf8 = on; }
void SetConsolePlain(bool on) {
  if (on) plainConsole.emplace();
  else plainConsole.reset();
}

void FlushConsole() {
  if (plainConsole) WriteOut(plainConsole->Finish());
}

void ConsoleWrite(std::string_view text) {
  if (!consoleOn) return;
  if (plainConsole) {
    WriteOut(plainConsole->Take(text));
    return;
  }
  // Plain ASCII is the same in both sets; the progress lines of every
  // message are, so they skip the conversion.
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
  if (!consoleUtf8 || ascii) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return;
  }
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) shown.push_back(c);
    else platform::AppendUtf8(platform::Cp437ToUnicode(byte), shown);
  }
  std::fwrite(shown.data(), 1, shown.size(), stdout);
}

void TossLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string line = FormatLine(format, args);
  va_end(args);
  AppendToLog(line);
  ConsoleWrite(line);
}

void TossPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string line = FormatLine(format, args);
  va_end(args);
  ConsoleWrite(line);
}

void Spin() {
  static constexpr char kSpinner[] = "|\\-/";
  const char step[2] = {kSpinner[spinStep++ % 4], '\b'};
  ConsoleWrite(std::string_view(step, 2));
}

}  // namespace toss
