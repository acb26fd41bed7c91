// kvix/board/quit.cpp: ending the board on purpose: the lock removed when
// it is ours, the output drained, DTR lowered when asked, the console given
// back; once the shutdown has begun, Quit ends the process at once.
#include "kvix/board/quit.h"

#include <cstdlib>

#include "common/lock_files.h"
#include "kvix/board/board_line.h"
#include "kvix/board/local_console.h"
#include "kvix/board/program_settings.h"
#include "kvix/terminal/process_output.h"

namespace kvix::board {
namespace {

bool shuttingDown = false;
SessionEndNote sessionEndNote = nullptr;

}  // namespace

void InstallSessionEndNote(SessionEndNote note) { sessionEndNote = note; }

void NoteSessionEnd() {
  if (sessionEndNote != nullptr) sessionEndNote();
}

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

}  // namespace kvix::board
