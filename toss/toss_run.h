// toss/toss_run.h: one run of the tosser: start-up checks, the command
// ("TOSS", "SCAN" or "IMPORT", any prefix, any case), the link pass, the
// statistics, the rescan semaphores and the clean-up at exit.
//
// Exit codes: 0 the command ran to its end; 1 usage errors, refused start,
// IMPORT errors and fatal file errors.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace toss {

enum class Command { kToss, kScan, kImport };

struct CommandChoice {
  std::optional<Command> command;
  const char* error = nullptr;  // the message before the usage text
};

// Selects the command of the word and checks the parameter count.
CommandChoice SelectCommand(std::span<const std::string> args);

// The program: returns the exit code (fatal errors exit directly).
int RunToss(std::span<const std::string> args);

}  // namespace toss
