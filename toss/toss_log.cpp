// toss/toss_log.cpp: the log file and the console; see toss_log.h.
#include "toss/toss_log.h"

#include <cstdint>
#include <cstdio>

#include "platform/console/cp437.h"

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

void AppendToLog(const std::string& text) {
  const std::string path = logDirectory + "TOSS.LOG";
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) {
    if (logFailure != nullptr) logFailure(path);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

}  // namespace

void SetLogDirectory(std::string directory) { logDirectory = std::move(directory); }
void SetConsoleOutput(bool on) { consoleOn = on; }
void SetLogFailureHandler(void (*handler)(const std::string& path)) { logFailure = handler; }

void SetConsoleUtf8(bool on) { consoleUtf8 = on; }

void ConsoleWrite(std::string_view text) {
  if (!consoleOn) return;
  if (!consoleUtf8) {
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
