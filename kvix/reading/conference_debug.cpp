// kvix/reading/conference_debug.cpp: the text list, then the same overview
// of the session the operator's debug window shows.
#include "kvix/reading/conference_debug.h"

#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "platform/system/system_info.h"

namespace kvix::reading {
namespace {

void ShowSessionOverview() {
  const board::SessionTables& t = board::Tables();
  const board::CurrentUserState& me = board::CurrentUser();
  const std::uint16_t c = t.currentConf;
  const bool known = t.counts.IsKnown(c);
  const platform::SystemInfo machine = platform::ReadSystemInfo();
  terminal::OutPrintf("\n Conference %s #%u\n", text::ConfNameOf(me.number, c, 0, false).c_str(), unsigned{c});
  terminal::OutPrintf(" Messages in conf %d\n", known ? static_cast<int>(t.counts.nMsgs[c]) : 0);
  terminal::OutPrintf(" Read messages %d\n", known ? static_cast<int>(t.counts.nRead[c]) : 0);
  terminal::OutPrintf(" confp %zu\n", board::Reading().readingPosition);
  terminal::OutPrintf(" nUnread %d\n", known ? static_cast<int>(t.Unread(c)) : 0);
  terminal::OutPrintf(" nMarked = %u\n", unsigned{me.user.record.MarkedCount});
  terminal::OutPrintf(" Modified 1 = %xh\n", unsigned{me.user.UserDirty});
  terminal::OutPrintf(" Modified 2 = %xh\n", unsigned{me.user.MarkedDirty});
  terminal::OutPrintf(" Stack ledigt %llu bytes\n", static_cast<unsigned long long>(machine.stackLimitBytes));
  terminal::OutPrintf(" Minne ledigt %llu KB\n", static_cast<unsigned long long>(machine.freeMemoryBytes / 1024));
}

}  // namespace

void DebugConf() {
  const board::SessionTables& t = board::Tables();
  board::BoardData& b = board::Board();
  terminal::OutLine("Messages in conf:");
  if (t.currentConf != 0 && t.current.TextList) {
    for (std::uint16_t index : *t.current.TextList) {
      if (terminal::ProcessOutput().State().outputAborted) return;
      terminal::OutPrintf("%lu (%u)\n", static_cast<unsigned long>(b.texts.l2Global(index)), unsigned{index});
    }
  }
  ShowSessionOverview();
}

void DebugConfCommand(std::uint16_t) { DebugConf(); }

}  // namespace kvix::reading
