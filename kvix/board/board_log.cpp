// kvix/board/board_log.cpp: writing "KVIX.LOG": each entry is appended and
// the file closed again at once; a switched-off log leaves the file
// untouched.
#include "kvix/board/board_log.h"

#include <cstdarg>
#include <cstdio>
#include <span>

#include "common/file_access.h"
#include "kvix/board/dos_path.h"
#include "platform/time/clock.h"

namespace kvix::board {
namespace {

constexpr const char* kWeekdayAbbr[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthAbbr[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

LogSettings& Settings() {
  // Never destroyed: the exit handler, registered during start-up, still
  // logs the user off after the destructors of statics made later have run.
  static LogSettings& settings = *new LogSettings();
  return settings;
}

void Append(std::string_view text) {
  common::Stream log = common::Fopen(LogFilePath(), "a+b");
  common::Fwrite(log, std::as_bytes(std::span(text.data(), text.size())));
  common::Fclose(std::move(log));
}

}  // namespace

void InstallLogSettings(const LogSettings& settings) { Settings() = settings; }

std::filesystem::path LogFilePath() { return DirectorySetting(Settings().logDir) / "KVIX.LOG"; }

std::string LogEntryText(char letter, std::string_view message, int hour, int minute,
                         int second) {
  if (letter == kLogContinuation) return std::string(message);
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%c %2d.%02d.%02d  ", letter, hour, minute, second);
  return prefix + std::string(message);
}

std::string LogBannerText(int weekday, int day, int month, int year) {
  char banner[64];
  std::snprintf(banner, sizeof banner, "\r\n----------  %s %d %s %02d, KVIX %s\r\n",
                kWeekdayAbbr[weekday % 7], day, kMonthAbbr[(month - 1) % 12], year % 100,
                kBoardVersion);
  return banner;
}

void Log(char letter, const char* format, ...) {
  char message[kLogMessageBuffer];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (letter == 0 || !Settings().enabled) return;
  const platform::LocalTime now =
      platform::ToLocalTime(platform::NowSeconds()).value_or(platform::LocalTime{});
  if (letter == kLogBanner) {
    Append(LogBannerText(now.weekday, now.day, now.month, now.year));
    return;
  }
  Append(LogEntryText(letter, message, now.hour, now.minute, now.second));
}

}  // namespace kvix::board
