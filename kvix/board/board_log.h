// kvix/board/board_log.h: the board's activity log "KVIX.LOG".
//
// One entry per Log call, appended and closed at once so the file is complete
// on disk whatever happens next. Entry lines (CR LF ends, carried by the
// message itself):
//   "<letter> HH.MM.SS  <message>"   hour blank-padded: "$  9.05.03  User ..."
//   " " (blank letter)               the message alone, completing a line an
//                                    earlier entry began
//   "<"                              the start banner instead of the message:
//                                    "\r\n----------  Fri 7 Jun 96, KVIX 0.90\r\n"
// The banner's year is two digits (years since 1900 before 2000, "00", "24"
// after), like the short date form. Letter 0, or logging switched off, writes
// nothing and touches no file. A file that cannot be opened is a fatal file
// error (exit code 16). Callers never pass passwords or other secrets: the
// log is a plain file the sysop reads and copies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kvix::board {

inline constexpr char kLogBanner = '<';
inline constexpr char kLogUser = '$';
inline constexpr char kLogError = '!';
inline constexpr char kLogCall = '+';
inline constexpr char kLogContinuation = ' ';
inline constexpr std::size_t kLogMessageBuffer = 512;
inline constexpr const char* kBoardVersion = "0.90";

struct LogSettings {
  std::string logDir;    // the system record's `LogDir`, DOS-style; "" = system directory
  bool enabled = false;  // bit 0 of `LogFlags`
};

void InstallLogSettings(const LogSettings& settings);

// Where the log goes for the installed settings: "C:\LOGS\" reads "LOGS/KVIX.LOG".
std::filesystem::path LogFilePath();

// printf-style; the formatted message is cut at 511 characters.
void Log(char letter, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The entry text for a message at a given local time (what Log appends).
std::string LogEntryText(char letter, std::string_view message, int hour, int minute, int second);
std::string LogBannerText(int weekday, int day, int month, int year);

}  // namespace kvix::board
