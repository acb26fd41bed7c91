// kvix/session/store_repair.cpp
#include "kvix/session/store_repair.h"

#include <string_view>

#include "common/lock_files.h"
#include "common/store_repair.h"
#include "kvix/session/board_data.h"
#include "kvix/session/board_line.h"
#include "kvix/session/board_log.h"
#include "kvix/session/program_settings.h"
#include "kvix/session/startup_output.h"

namespace kvix::session {
namespace {

bool repaired = false;

// A caller who rang in while the store needs repair is sent away first: the
// repair can take minutes and the board exits afterwards anyway.
void SendCallerAway() {
  platform::Line& line = BoardLine();
  if (Program().linePort == 0 || line.CheckCarrier() != 1) return;
  ShowStartupLine(common::kRepairByeText);
  line.DrainOutput();
  line.SetDTR(false);
}

void RepairStore() {
  SendCallerAway();
  const common::RepairOutput out{
      [](std::string_view text) { ShowStartupText(text); },
      [](std::string_view text) {
        Log(kLogError, "%.*s", static_cast<int>(text.size()), text.data());
      }};
  BoardData& board = Board();
  common::fixGit(board.system.record, board.system.git, board.names, out);
}

}  // namespace

bool StoreRepaired() { return repaired; }

void RunStoreRepair() {
  common::RepairAndExit([] {
    RepairStore();
    repaired = true;
  });
}

}  // namespace kvix::session
