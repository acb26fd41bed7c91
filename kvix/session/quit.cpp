// kvix/session/quit.cpp
#include "kvix/session/quit.h"

#include <cstdlib>

#include "common/lock_files.h"
#include "kvix/session/board_line.h"
#include "kvix/session/local_console.h"
#include "kvix/session/program_settings.h"
#include "kvix/terminal/process_output.h"

namespace kvix::session {
namespace {

bool shuttingDown = false;

}  // namespace

bool ShuttingDown() { return shuttingDown; }
void SetShuttingDown() { shuttingDown = true; }

void Quit(int exitCode) {
  common::RemoveProgramLockIfOurs();
  if (shuttingDown) std::_Exit(exitCode);
  // What was said last (a farewell, a clock's message) reaches the caller
  // before the line is hung up.
  kvix::terminal::ProcessOutput().DrainOutput();
  if (Program().hangupAtLogout) BoardLine().SetDTR(false);
  RestoreConsole();
  std::exit(exitCode);
}

}  // namespace kvix::session
