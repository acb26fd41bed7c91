// kvix/startup/main_loop.cpp: one run of the board: the store-failure
// policy, the command line, init, the front end, then sessions until one
// ends without "börja om".
#include "kvix/startup/main_loop.h"

#include <cstdlib>

#include "common/fatal_report.h"
#include "kvix/board/exit_codes.h"
#include "kvix/board/line_adapter.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/quit.h"
#include "kvix/board/startup_output.h"
#include "kvix/board/termination.h"
#include "kvix/session/login.h"
#include "kvix/session/session_end.h"
#include "kvix/session/session_loop.h"
#include "kvix/session/sysop_keys.h"
#include "kvix/session/text_screen.h"
#include "kvix/startup/command_line.h"
#include "kvix/startup/front_end.h"
#include "kvix/startup/init.h"
#include "platform/console/cp437_literal.h"

namespace kvix::startup {

using namespace platform::cp437_literals;

namespace {

// Store failures report in the error colour to the console and the caller,
// and end through the board's exit path.
void InstallBoardPolicy() {
  common::FatalPolicy policy = common::KvixPolicy();
  policy.output = [](std::string_view text) { board::ShowReport(text); };
  policy.exitPath = [](int code) { board::Quit(code); };
  common::InstallPolicy(policy);
}

}  // namespace

int RunBoard(int argc, char** argv) {
  InstallBoardPolicy();
  board::InstallSessionEndNote(session::LogLoggedOff);
  session::InstallTextScreens();
  ParseCommandLine(argc, argv);
  init();
  session::InstallSysopConsole();
  if (board::Program().frontEndPort != 0) RunFrontEnd();
  while (true) {
    board::EndIfTerminationRequested();
    session::Login();
    session::RunSessionLoop();
    board::EndIfTerminationRequested();
    if (board::Program().sessionState != 2) break;
    board::ShowStartupText("\nBörjar om...\n"_cp437);
    session::EndSession(/*clearDirty=*/true);
    board::Program().sessionState = 0;
    board::Program().argBuffer.clear();
    if (board::CallerLineDropped()) std::exit(board::kExitSessionEnded);
    session::ResetReadingState();
  }
  return board::kExitSessionEnded;
}

}  // namespace kvix::startup
