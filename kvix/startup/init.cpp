// kvix/startup/init.cpp: the start-up in its fixed order (store, line, lock,
// driver, settings, console, input, texts, signals, exit handler, names,
// repair, external commands) and ShutDown, the exit handler that undoes it:
// it runs once however often it is called, and an earlier run's "dirty.lck"
// stays until a repair has dealt with it.
#include "kvix/startup/init.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "common/fatal_report.h"
#include "common/lock_files.h"
#include "common/system_file.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_line.h"
#include "kvix/board/board_log.h"
#include "kvix/board/exit_codes.h"
#include "kvix/board/line_adapter.h"
#include "kvix/board/line_checks.h"
#include "kvix/board/local_console.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/quit.h"
#include "kvix/board/startup_output.h"
#include "kvix/external/call_program.h"
#include "kvix/parser/line_input.h"
#include "kvix/session/logoff.h"
#include "kvix/session/session_end.h"
#include "kvix/startup/external_commands.h"
#include "kvix/startup/store_repair.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "platform/process/termination_signals.h"

namespace kvix::startup {
namespace {

bool dirtyFromEarlierRun = false;

void ApplySystemSettings(const common::SystemRecord& record) {
  board::BoardLine().SetFlowControl(record.FlowControl);
  kvix::terminal::Output& out = kvix::terminal::ProcessOutput();
  if (record.SysFlags & common::kSysUseBreak) {
    board::BoardLine().SetBreakOnAbort(true);
    out.State().breakOnAbort = true;
  }
  out.SetColourTables(record.AttrTable, record.ColourTable);
  board::InstallLogSettings({record.LogDir, (record.LogFlags & common::kLogEnabled) != 0});
}

void LoadNameTable() {
  board::Board().names = common::NameTable::Load();
  text::InstallNameSource([](std::uint16_t n) { return board::Board().names.Name(n); });
}

void DecideRepair() {
  switch (common::KvixStoreState()) {
    case common::StoreState::kMaintenance:
      board::ShowStartupLine(common::kKvixMaintText);
      std::exit(board::kExitBadStore);
    case common::StoreState::kNeedsRepair:
      RunStoreRepair();
    case common::StoreState::kNormal:
      return;
  }
}

void ShutDownLine() {
  const board::ProgramSettings& s = board::Program();
  platform::Line& line = board::BoardLine();
  if (s.linePort != 0) {
    if (board::CallerLineDropped()) {
      board::ShowLocalText("\r\nCarrier lost.\r\n");
      session::LogCarrierDrop();
    } else {
      // Through the output, so a carrier lost while draining silences it too.
      kvix::terminal::ProcessOutput().DrainOutput();
      if (s.hangupAtLogout) line.Sleep(1);
    }
  }
  if (s.hangupAtLogout) line.SetDTR(false);
}

}  // namespace

void init() {
  // The start-up does not page its output: the repair and the start-up
  // reports run to their end whether or not anybody could answer a page
  // pause (a console without a terminal, a service manager). Paging comes
  // back for the login's screens.
  std::int16_t& linesLeft = kvix::terminal::ProcessOutput().State().linesLeft;
  const std::int16_t pagedLines = std::exchange(linesLeft, 0);
  board::ProgramSettings& s = board::Program();
  if (!common::SystemFileExists()) {
    board::ShowStartupLine(common::kSystemMissingText);
    board::Quit(board::kExitBadStore);
  }
  board::OpenLineOrQuit(s.linePort, s.lineSpeed, /*throughQuit=*/true);
  if (!common::CreateProgramLock()) {
    board::ShowStartupLine(common::kKvixNotMultiuserText);
    board::Quit(board::kExitAlreadyRunning);
  }
  if (s.linePort != 0) board::CheckDriverOrQuit(/*throughQuit=*/true);
  board::Board().system = common::LoadSystemForKvix();
  ApplySystemSettings(board::Board().system.record);
  board::OpenConsoleWindow();
  // Every wait from here on (the front end's, the login's) sees the line,
  // the console's keyboard and the session clocks.
  parser::AttachBoardInput();
  board::OpenTextStore();
  platform::InstallTerminationSignals();
  dirtyFromEarlierRun = common::LockPresent(common::kDirtyLockFile);
  std::atexit(ShutDown);
  LoadNameTable();
  DecideRepair();
  // A program run for a caller finds the store complete on disk.
  external::InstallSessionSave([] { session::Logoff(false); });
  LoadExternalCommands();
  board::Log(board::kLogBanner, "%s", "");
  linesLeft = pagedLines;
}

void ShutDown() {
  if (board::ShuttingDown()) return;
  board::SetShuttingDown();
  ShutDownLine();
  // An earlier run's "dirty.lck" stays until a repair has dealt with it.
  session::EndSession(/*clearDirty=*/!dirtyFromEarlierRun || StoreRepaired());
  board::CloseTextStore();
  board::RestoreConsole();
  board::DisconnectLineFromOutput();
  board::BoardLine().CloseLine();
  common::RemoveProgramLockIfOurs();
  const std::string& startDir = board::Program().startDir;
  std::error_code ec;
  if (!startDir.empty()) std::filesystem::current_path(startDir, ec);
}

}  // namespace kvix::startup
