// kvix/startup/store_repair.cpp: repairing an interrupted run's store
// before any session: a waiting caller is sent away first, and the run
// ends once the repair is done.
#include "kvix/startup/store_repair.h"

#include <string_view>

#include "common/lock_files.h"
#include "common/store_repair.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_line.h"
#include "kvix/board/board_log.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/startup_output.h"

namespace kvix::startup {
namespace {

bool repaired = false;
constexpr std::uint64_t kGoodbyeMs = 2000;

// A caller who rang in while the store needs repair is sent away first: the
// repair can take minutes and the board exits afterwards anyway.
void SendCallerAway() {
  platform::Line& line = board::BoardLine();
  if (board::Program().linePort == 0 || line.CheckCarrier() != 1) return;
  board::ShowStartupLine(common::kRepairByeText);
  // The goodbye gets a moment to go out; the hang-up does not wait on it.
  line.DrainOutputWithin(kGoodbyeMs);
  line.SetDTR(false);
}

void RepairStore() {
  SendCallerAway();
  const common::RepairOutput out{
      [](std::string_view text) { board::ShowStartupText(text); },
      [](std::string_view text) {
        board::Log(board::kLogError, "%.*s", static_cast<int>(text.size()), text.data());
      }};
  board::BoardData& board = board::Board();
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

}  // namespace kvix::startup
