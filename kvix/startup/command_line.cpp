// kvix/startup/command_line.cpp: the options one by one into the program
// settings; a bad value refuses the run with its message and the
// command-line exit code.
#include "kvix/startup/command_line.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "common/charset_tables.h"
#include "common/file_access.h"
#include "kvix/board/dos_path.h"
#include "kvix/board/exit_codes.h"
#include "kvix/board/quit.h"
#include "kvix/board/startup_output.h"
#include "kvix/board/version_banner.h"
#include "kvix/terminal/char_tables.h"
#include "kvix/text/number_reading.h"
#include "kvix/text/text_case.h"
#include "kvix/text/text_trim.h"
#include "platform/time/clock.h"

namespace kvix::startup {
namespace {

constexpr std::uint32_t kMaxPort = 255;

StartupRefusal Refuse(std::string text) { return {std::move(text), board::kExitCommandLine}; }

std::string Cut(std::string text, std::size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// Applies one option; the index moves past a consumed -u name.
std::optional<StartupRefusal> ApplyOption(std::span<const std::string_view> args, std::size_t& i,
                                          board::ProgramSettings& s, std::uint32_t now) {
  const std::string_view option = args[i];
  const char letter = option.size() > 1 ? static_cast<char>(option[1] | 0x20) : '\0';
  // A number and whether there was one, rather than an optional: the
  // compiler's flow analysis loses track of an optional across the cases.
  const std::optional<std::uint32_t> parsed =
      option.size() > 2 ? text::ReadWholeUnsigned(option.substr(2)) : std::nullopt;
  const bool valid = parsed.has_value();
  const std::uint32_t number = parsed.value_or(0);
  switch (letter) {
    case '?':
      return Refuse("\n" + board::VersionBannerText() + std::string(board::kUsageText) + "\n");
    case 'a':
      s.frontEndPort = 1;
      return std::nullopt;
    case 'b':
      if (!valid) return Refuse("Invalid baudrate.\n");
      s.lineSpeed = number;
      return std::nullopt;
    case 'l':
      return std::nullopt;
    case 'n':
      s.hangupAtLogout = false;
      return std::nullopt;
    case 'p':
      if (!valid || number > kMaxPort) return Refuse("Invalid port.\n");
      s.linePort = static_cast<std::uint16_t>(number);
      return std::nullopt;
    case 't':
      if (!valid) return Refuse("Invalid time limit.\n");
      // Saturates: a limit beyond the clock's range means no limit, not a wrapped one.
      s.externalLimit = number > (UINT32_MAX - now) / 60u ? UINT32_MAX : now + number * 60u;
      return std::nullopt;
    case 'u': {
      const std::string_view name = i + 1 < args.size() ? text::TrimmedView(args[i + 1]) : "";
      if (name.empty()) return Refuse("Username not supplied.\n");
      s.argBuffer = Cut(std::string(name), board::kArgBufferLimit);
      ++i;
      return std::nullopt;
    }
    default:
      return Refuse("\n" + board::VersionBannerText() + "\nUnknown flag: " + std::string(option) + "\n" +
                    std::string(board::kUsageText) + "\n");
  }
}

// Reads "ulcase.dat" as the case tables: a missing file is fatal, a short
// one leaves the entries it does not reach at 0.
void LoadCaseTables() {
  std::vector<std::byte> bytes(common::kCaseFileSize, std::byte{0});
  common::File file = common::Open(common::kCaseFileName, common::OpenMode::kReadOnly);
  common::Read(file, bytes);
  common::Close(std::move(file));
  text::InstallCaseTables(*common::DecodeCaseTables(bytes));
}

std::string CurrentDirectory() {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : Cut(cwd.string(), board::kDirTextLimit);
}

// The system directory from KVIX (a drive prefix means nothing here); ends
// the program when it cannot be entered.
void EnterSystemDirectory(board::ProgramSettings& s) {
  const char* kvix = std::getenv("KVIX");
  if (kvix == nullptr) {
    s.systemDir = CurrentDirectory();
    return;
  }
  s.systemDir = Cut(kvix, board::kDirTextLimit);
  if (s.systemDir.size() >= 2 && s.systemDir[1] == ':' && s.systemDir[0] >= 'a' &&
      s.systemDir[0] <= 'z')
    s.systemDir[0] = static_cast<char>(s.systemDir[0] - 'a' + 'A');
  std::error_code ec;
  std::filesystem::current_path(board::DirectorySetting(s.systemDir), ec);
  if (ec) {
    board::ShowStartupText("Can not change to directory '" + s.systemDir + "'\n");
    board::Quit(board::kExitNoDirectory);
  }
}

}  // namespace

ParsedOptions ParseOptions(std::span<const std::string_view> args, board::ProgramSettings s,
                           std::uint32_t now) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].empty() || (args[i][0] != '-' && args[i][0] != '/')) continue;
    if (auto refusal = ApplyOption(args, i, s, now)) return {s, std::move(refusal)};
  }
  if (s.frontEndPort != 0) {
    if (s.linePort == 0) return {s, Refuse("Port not supplied.\n")};
    s.frontEndPort = static_cast<std::uint8_t>(s.linePort & 0xFF);
    s.lineSpeed = 0;
    s.linePort = 0;
    s.argBuffer.clear();
  } else if (s.lineSpeed == 0 || s.linePort == 0) {
    s.hangupAtLogout = false;
    s.lineSpeed = 0;
    s.linePort = 0;
  }
  return {s, std::nullopt};
}

void ParseCommandLine(int argc, char** argv) {
  board::ProgramSettings& s = board::Program();
  s.argBuffer.clear();
  s.startDir = CurrentDirectory();
  EnterSystemDirectory(s);
  LoadCaseTables();
  // Typed command words reach the board with the 7-bit letters until the
  // caller's own character set is known.
  kvix::terminal::BuildInTable(kvix::terminal::ProcessCharTables().inTable,
                               kvix::terminal::kCharsetAscii, true);
  const std::uint32_t now = platform::NowSeconds();
  s.externalLimit = now + board::kRunLimitSeconds;
  s.sessionEnd = now + board::kLoginPhaseSeconds;

  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  ParsedOptions parsed = ParseOptions(args, s, now);
  s = parsed.settings;
  if (parsed.refusal) {
    board::ShowStartupText(parsed.refusal->text);
    board::Quit(parsed.refusal->exitCode);
  }
}

}  // namespace kvix::startup
