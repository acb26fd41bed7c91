// platform/process/terminal_program.h: running a program on a pseudo-terminal
// of its own, with its screen relayed to a remote caller and the caller's
// keys relayed to it: how a full-screen program (an editor, a door) is used
// over the board's line.
//
// The program is executed directly (no shell), as RunProgram does, in the
// working directory given, as the leader of a new session whose
// controlling terminal is the pseudo-terminal's slave side.
// Invariants:
//  1. RunOnTerminal returns only after the program has ended and been
//     reaped; a lost caller ends it (SIGHUP, then SIGKILL when it lingers).
//  2. Every wait sleeps in poll on the program's terminal and the caller's
//     input, at most kCarrierCheckMs, so a lost carrier is seen promptly.
//  3. The pseudo-terminal's master side is closed on every path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process/run_program.h"

namespace platform {

inline constexpr int kCarrierCheckMs = 500;

// The far side of the program's terminal.
class TerminalPeer {
 public:
  virtual ~TerminalPeer() = default;
  virtual bool Connected() = 0;
  // A descriptor that becomes readable when the caller typed; -1 for none.
  virtual int InputDescriptor() = 0;
  // What the caller typed and has arrived, without waiting ("" for nothing).
  virtual std::string TakeInput() = 0;
  // The program's output, as it comes.
  virtual void ShowOutput(std::string_view bytes) = 0;
};

struct TerminalSize {
  std::uint16_t rows = 24, columns = 80;
};

struct TerminalProgram {
  Command command;
  std::filesystem::path workDir;
  TerminalSize size;
  // The program's whole environment (nothing of this process's is passed on).
  std::vector<std::pair<std::string, std::string>> environment;
};

enum class TerminalEnd { kExited, kNotStarted, kPeerLost };

struct TerminalResult {
  TerminalEnd end = TerminalEnd::kNotStarted;
  int exitCode = -1;  // kExited: 0-255, or -1 when ended by a signal
};

TerminalResult RunOnTerminal(const TerminalProgram& program, TerminalPeer& peer);

}  // namespace platform
