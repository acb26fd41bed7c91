// platform/process/child_process.h: a child process owned by this one, for
// the programs' tests and benchmarks that need a peer running beside them.
// Invariants:
//  1. A ChildProcess owns exactly one live or not-yet-reaped child; moving
//     hands it on, and the owner's end stops it (SIGTERM) and reaps it, so no
//     child outlives its owner and no zombie is left.
//  2. Start executes the program directly (no shell), as RunProgram does.
#pragma once

#include <functional>
#include <optional>

#include "platform/process/run_program.h"

namespace platform {

class ChildProcess {
 public:
  // Runs the program in the background; nullopt when it cannot be found or
  // the fork fails.
  static std::optional<ChildProcess> Start(const Command& command);
  // Runs body in a forked copy of this process, which ends with body's
  // result without running this process's exit handlers.
  static std::optional<ChildProcess> Fork(const std::function<int()>& body);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Stop(); }

  // Sends SIGTERM and waits for the child to end; nothing once it has.
  void Stop();
  int Pid() const { return pid_; }

 private:
  explicit ChildProcess(int pid) : pid_(pid) {}
  int pid_ = -1;
};

// Ends this process at once with SIGKILL: the hardest crash a test can stage,
// with no exit handler, no flush and no destructor run.
[[noreturn]] void KillSelf();

}  // namespace platform
