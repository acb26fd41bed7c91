// kvix/startup/command_line.h: the board's command line.
//
// Options start with "-" or "/", the letter is compared without regard to
// case, and a value follows the letter directly ("-b2400", not "-b 2400").
// Values of -b, -p and -t are unsigned decimal numbers, the whole rest of the
// option, so speeds such as 57600 and 115200 work; a port must lie in 0-255.
// Words that are not options are ignored, except the name after -u.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kvix/board/program_settings.h"

namespace kvix::startup {

// Why the command line ends the program: the text to show and the exit code.
struct StartupRefusal {
  std::string text;
  int exitCode;
};

struct ParsedOptions {
  board::ProgramSettings settings;
  std::optional<StartupRefusal> refusal;
};

// Applies the options (argv[1..]) to `settings`, with `now` as the start time.
ParsedOptions ParseOptions(std::span<const std::string_view> args, board::ProgramSettings settings,
                           std::uint32_t now);


// The whole first stage of a run: local console, start directory, the system
// directory from the environment variable KVIX, the case tables of
// "ulcase.dat", the time limits and the options. Ends the program through
// Quit on every error.
void ParseCommandLine(int argc, char** argv);

}  // namespace kvix::startup
