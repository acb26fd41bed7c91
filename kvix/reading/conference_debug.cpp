// kvix/reading/conference_debug.cpp
#include "kvix/reading/conference_debug.h"

#include "kvix/board/board_data.h"
#include "kvix/board/session_tables.h"
#include "kvix/terminal/process_output.h"

namespace kvix::reading {

void DebugConf() {
  const board::SessionTables& t = board::Tables();
  board::BoardData& b = board::Board();
  terminal::OutLine("Messages in conf:");
  if (t.currentConf == 0 || !t.current.TextList) return;
  for (std::uint16_t index : *t.current.TextList) {
    if (terminal::ProcessOutput().State().outputAborted) break;
    terminal::OutPrintf("%lu (%u)\n", static_cast<unsigned long>(b.texts.l2Global(index)), unsigned{index});
  }
}

void DebugConfCommand(std::uint16_t) { DebugConf(); }

}  // namespace kvix::reading
