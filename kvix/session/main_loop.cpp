// kvix/session/main_loop.cpp
#include "kvix/session/main_loop.h"

#include <cstdlib>

#include "common/fatal_report.h"
#include "kvix/session/command_line.h"
#include "kvix/session/exit_codes.h"
#include "kvix/session/front_end.h"
#include "kvix/session/init.h"
#include "kvix/session/login.h"
#include "kvix/session/line_adapter.h"
#include "kvix/session/program_settings.h"
#include "kvix/session/quit.h"
#include "kvix/session/session_end.h"
#include "kvix/session/session_loop.h"
#include "kvix/session/startup_output.h"
#include "kvix/session/termination.h"

namespace kvix::session {
namespace {

// Store failures report in the error colour to the console and the caller,
// and end through the board's exit path.
void InstallBoardPolicy() {
  // Starts from the common policy and replaces just the output and the exit path; its other
  // settings stay as they are.
  common::FatalPolicy policy = common::KvixPolicy();
  policy.output = [](std::string_view text) { ShowReport(text); };
  policy.exitPath = [](int code) { Quit(code); };
  common::InstallPolicy(policy);
}

}  // namespace

int RunBoard(int argc, char** argv) {
  // Comes first so that a store failure during start-up already ends through Quit.
  InstallBoardPolicy();
  ParseCommandLine(argc, argv);
  init();
  if (Program().frontEndPort != 0) RunFrontEnd();
  while (true) {
    EndIfTerminationRequested();
    Login();
    RunSessionLoop();
    EndIfTerminationRequested();
    // State 2 is the request to start over under a new name; other states leave the loop and end
    // the program.
    if (Program().sessionState != 2) break;
    ShowStartupText("\nB\x94rjar om...\n");
    EndSession(/*clearDirty=*/true);
    Program().sessionState = 0;
    Program().argBuffer.clear();
    // Tested after EndSession, so the old session is already written when there is no caller left
    // to log in again.
    if (CallerLineDropped()) std::exit(kExitSessionEnded);
    ResetReadingState();
  }
  return kExitSessionEnded;
}

}  // namespace kvix::session
