// kvix/session/init.cpp
#include "kvix/session/init.h"

#include <cstdlib>
#include <filesystem>

#include "common/fatal_report.h"
#include "common/lock_files.h"
#include "common/system_file.h"
#include "kvix/parser/line_input.h"
#include "kvix/session/board_data.h"
#include "kvix/session/board_line.h"
#include "kvix/session/board_log.h"
#include "kvix/session/display_name.h"
#include "kvix/session/exit_codes.h"
#include "kvix/session/external_commands.h"
#include "kvix/session/line_adapter.h"
#include "kvix/session/line_checks.h"
#include "kvix/session/local_console.h"
#include "kvix/session/program_settings.h"
#include "kvix/session/quit.h"
#include "kvix/session/session_end.h"
#include "kvix/session/startup_output.h"
#include "kvix/session/store_repair.h"
#include "kvix/terminal/process_output.h"
#include "platform/process/termination_signals.h"

namespace kvix::session {
namespace {

// Brings the board up and takes it down again. init works in steps that build on each other:
// system file check, line, program lock, system record and its settings, then console, text files
// and names. Once ShutDown is registered with atexit, a normal exit runs it, and it ends the
// session before closing the text files and the line. This flag links the two: init samples it,
// and ShutDown uses it to decide whether the dirty lock may be cleared.
bool dirtyFromEarlierRun = false;

void ApplySystemSettings(const common::SystemRecord& record) {
  BoardLine().SetFlowControl(record.FlowControl);
  kvix::terminal::Output& out = kvix::terminal::ProcessOutput();
  if (record.SysFlags & common::kSysUseBreak) {
    BoardLine().SetBreakOnAbort(true);
    out.State().breakOnAbort = true;
  }
  out.SetColourTables(record.AttrTable, record.ColourTable);
  InstallLogSettings({record.LogDir, (record.LogFlags & common::kLogEnabled) != 0});
}

void LoadNameTable() {
  Board().names = common::NameTable::Load();
  // The lambda looks the table up at each call, so it also sees a table loaded later.
  InstallNameSource([](std::uint16_t n) { return Board().names.Name(n); });
}

void DecideRepair() {
  switch (common::KvixStoreState()) {
    case common::StoreState::kMaintenance:
      ShowStartupLine(common::kKvixMaintText);
      std::exit(kExitBadStore);
    case common::StoreState::kNeedsRepair:
      // If the repair returns, control runs on into the kNormal case and init continues as usual.
      RunStoreRepair();
    case common::StoreState::kNormal:
      return;
  }
}

void ShutDownLine() {
  const ProgramSettings& s = Program();
  platform::Line& line = BoardLine();
  if (s.linePort != 0) {
    if (CallerLineDropped()) {
      ShowLocalText("\r\nCarrier lost.\r\n");
      LogCarrierDrop();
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
  ProgramSettings& s = Program();
  if (!common::SystemFileExists()) {
    ShowStartupLine(common::kSystemMissingText);
    Quit(kExitBadStore);
  }
  OpenLineOrQuit(s.linePort, s.lineSpeed, /*throughQuit=*/true);
  if (!common::CreateProgramLock()) {
    ShowStartupLine(common::kKvixNotMultiuserText);
    Quit(kExitAlreadyRunning);
  }
  if (s.linePort != 0) CheckDriverOrQuit(/*throughQuit=*/true);
  Board().system = common::LoadSystemForKvix();
  ApplySystemSettings(Board().system.record);
  OpenConsoleWindow();
  // Every wait from here on (the front end's, the login's) sees the line,
  // the console's keyboard and the session clocks.
  parser::AttachBoardInput();
  OpenTextStore();
  platform::InstallTerminationSignals();
  dirtyFromEarlierRun = common::LockPresent(common::kDirtyLockFile);
  // Registered before DecideRepair, so its exit for a store under maintenance still goes through
  // ShutDown. Board's static object already exists by now, and is therefore destroyed only after
  // the handler has run.
  std::atexit(ShutDown);
  LoadNameTable();
  DecideRepair();
  LoadExternalCommands();
  Log(kLogBanner, "%s", "");
}

void ShutDown() {
  // The flag is set before the work begins, so a second call, even one made during the shutdown,
  // returns at once.
  if (ShuttingDown()) return;
  SetShuttingDown();
  ShutDownLine();
  // An earlier run's "dirty.lck" stays until a repair has dealt with it.
  EndSession(/*clearDirty=*/!dirtyFromEarlierRun || StoreRepaired());
  CloseTextStore();
  RestoreConsole();
  DisconnectLineFromOutput();
  BoardLine().CloseLine();
  common::RemoveProgramLockIfOurs();
  const std::string& startDir = Program().startDir;
  // With the error_code overload a start directory that has gone does not throw; an exception
  // leaving an exit handler would end in std::terminate.
  std::error_code ec;
  if (!startDir.empty()) std::filesystem::current_path(startDir, ec);
}

}  // namespace kvix::session
