// hook/hook_config.h: "HOOK.CFG", the front end's settings: serial port and
// speed, the modem's command strings, the responses it waits for, timings.
//
// Syntax, one setting a line, lines read in pieces of at most 79 characters
// (a longer line is read as several lines, each counted):
//   <key> ":" | "=" <value> [";" comment]
// Blanks before the key are skipped and a ";" there makes a comment. The key
// is everything up to the first ":" or "=", blanks included, and is matched
// exactly (case-sensitive); unknown keys and empty lines are ignored. After
// the key, blanks and the characters "=", ":" and ";" are skipped; the value
// runs to the next ";" or the end of the line, trailing blanks included.
// Invariants of a settings record ReadHookConfig returns:
//  1. Baudrate is 0 (absent) or one of 300 ... 57600; Port is 0 (absent) or 1-4.
//  2. Texts are within their limits (Banner 79, every other text 40).
//  3. ModemDelayMs is the file's value times 100; Timeout and ScreenSaver are
//     seconds; a number given in the file is never 0.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace hook {

inline constexpr const char* kHookConfigName = "HOOK.CFG";
inline constexpr std::uint32_t kDefaultTimeout = 300;

struct HookSettings {
  std::uint16_t Baudrate = 0;
  std::uint16_t Port = 0;  // 1-based; the FOSSIL port is one less
  bool Locked = false;
  std::string Banner;
  std::string ModemInit;
  std::string OK;
  std::string RING;
  std::string NoCarrier;  // key "NO CARRIER"
  bool Handshake = false;
  std::string AnswerStr;
  std::string MakeBusyStr;
  // The file gives tenths of a second; kept in milliseconds in 32 bits, so
  // the largest value the file can hold (65535) is still exact.
  std::uint32_t ModemDelayMs = 0;
  std::uint32_t Timeout = kDefaultTimeout;  // seconds
  std::string CONNECT;
  std::string ERROR;
  std::uint32_t ScreenSaver = 0;  // seconds; 0 = never blank the console
};

// A value that failed its check: the message names the line, the key and
// the value exactly as read.
struct HookConfigError {
  std::size_t line = 0;
  std::string key;
  std::string value;
};

// Why ReadHookConfig stopped.
struct HookConfigProblem {
  bool notOpened = false;  // the file could not be opened
  HookConfigError error;   // otherwise: the bad setting
};

// The message printed for a problem: "% Could not open HOOK.CFG\r\n" or
// "% Error in HOOK.CFG line 3\r\n  Field Locked, argument: 1\r\n".
std::string DescribeProblem(const HookConfigProblem& problem);

// One line split into key and value; nullopt for a comment or a line without
// any key text.
struct ConfigLine {
  std::string key;
  std::string value;
};
std::optional<ConfigLine> SplitConfigLine(std::string_view line);

// The whole file's text, as read from disk (CR LF or LF line ends).
std::variant<HookSettings, HookConfigError> ParseHookConfig(std::string_view text);

// Reads "HOOK.CFG" of `dir`, found whatever the case of its name.
std::variant<HookSettings, HookConfigProblem> ReadHookConfig(const std::filesystem::path& dir);

}  // namespace hook
