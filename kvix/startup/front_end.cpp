// kvix/startup/front_end.cpp: running the call front end and acting on its
// exit code: a connect code gives the caller's speed and the line is taken
// over, a local login goes on at the console, 0, 1 and codes above 200 end
// the run with that code, and any other code is a fatal error.
#include "kvix/startup/front_end.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/fatal_report.h"
#include "common/system_record.h"
#include "kvix/board/board_data.h"
#include "kvix/board/exit_codes.h"
#include "kvix/board/line_checks.h"
#include "kvix/board/local_console.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/startup_output.h"
#include "platform/process/run_program.h"
#include "platform/time/clock.h"

namespace kvix::startup {
namespace {

constexpr int kLocalLogin = 2;
constexpr int kFirstConnect = 3;
constexpr int kLastConnect = 21;
constexpr int kLastPassedThrough = 200;

constexpr std::array<std::uint16_t, kLastConnect - kFirstConnect + 1> kHookSpeeds = {
    300,   600,   1200,  1275,  2400,  4800,  7200,  9600,  12000, 14400,
    16800, 19200, 21600, 24000, 26400, 28800, 31200, 33600, 38400};

// Stands where the program runner of the external-program code will: hook
// runs with the board's own terminal, without the end-of-session bookkeeping.
int RunHook(const std::string& argument) {
  errno = 0;
  board::SuspendConsole();  // hook draws on the sysop's terminal itself
  const int r = platform::RunProgram({kFrontEndProgram, {argument}});
  board::ResumeConsole();
  if (r == -1) {
    if (errno == 0) errno = ENOENT;
    common::ReportError("CallDOS", "execv", 0, "dosswp", 1);
  }
  return r;
}

void TakeOverAnsweredLine(std::uint32_t speed) {
  board::ProgramSettings& s = board::Program();
  s.lineSpeed = speed;
  s.linePort = s.frontEndPort;
  board::OpenLineOrQuit(s.linePort, s.lineSpeed, /*throughQuit=*/false);
  board::CheckDriverOrQuit(/*throughQuit=*/false);
  s.hangupAtLogout = true;
}

}  // namespace

std::optional<std::uint32_t> SpeedForHookExit(int code) {
  if (code < kFirstConnect || code > kLastConnect) return std::nullopt;
  return kHookSpeeds[static_cast<std::size_t>(code - kFirstConnect)];
}

std::string FrontEndArgument(bool extraSafety) { return extraSafety ? "1zeJ" : "1zcJ"; }

void RunFrontEnd() {
  const bool extraSafety = (board::Board().system.record.SysFlags & common::kSysExtraSafety) != 0;
  const int r = RunHook(FrontEndArgument(extraSafety));
  if (r == -1) std::exit(board::kExitNoDirectory);
  if (r == 0 || r == 1 || r > kLastPassedThrough) std::exit(r);
  if (const auto speed = SpeedForHookExit(r)) {
    TakeOverAnsweredLine(*speed);
  } else if (r != kLocalLogin) {
    char text[64];
    std::snprintf(text, sizeof text, "Unknown errorlevel from HOOK.EXE: %d\n", r);
    board::ShowStartupText(text);
    std::exit(board::kExitFatal);
  }
  const std::uint32_t now = platform::NowSeconds();
  board::Program().externalLimit = now + board::kRunLimitSeconds;
  board::Program().sessionEnd = now + board::kLoginPhaseSeconds;
}

}  // namespace kvix::startup
