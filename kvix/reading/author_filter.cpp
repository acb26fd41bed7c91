// kvix/reading/author_filter.cpp: "filtrera".
#include "kvix/reading/author_filter.h"

#include <string>
#include <vector>

#include "common/text_store.h"
#include "common/user.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"
#include "kvix/parser/ask_reply.h"
#include "kvix/parser/word_match.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/count_text.h"
#include "kvix/text/text_trim.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

constexpr std::size_t kNameLength = 35;

bool Live(std::uint16_t index) {
  const board::BoardData& b = board::Board();
  return index < b.system.record.TextCount && !b.system.git.GitNumber(index).deleted;
}

}  // namespace

void Filter(std::string_view typed) {
  std::string name(text::TrimmedView(typed));
  if (name.empty()) name = parser::AskReply("Namn att filtrera bort: ", kNameLength, "cPr");
  if (name.empty()) return;
  terminal::OutPrintf("Filtrerar bort texter ifrån '%s'.\n\n"_cp437, name.c_str());
  board::SessionTables& t = board::Tables();
  common::User& me = board::CurrentUser().user;
  // A copy: marking read may change the bookkeeping of the list it walks.
  const std::vector<std::uint16_t> list =
      t.currentConf != 0 && t.current.TextList ? *t.current.TextList : std::vector<std::uint16_t>{};
  std::uint32_t filtered = 0;
  for (std::size_t i = board::Reading().readingPosition; i < list.size(); ++i) {
    if (terminal::ProcessOutput().State().outputAborted) break;
    const std::uint16_t index = list[i];
    if (!me.readBits || me.readBits->IsRead(index) || !Live(index)) continue;
    common::TextHeader h;
    std::vector<std::uint16_t> receivers;
    if (!board::BoardTexts().mGetHeader(index, h, common::kTextHeader | common::kTextReceivers, &receivers))
      continue;
    if (!parser::StrMatch(h.AuthorName, name)) continue;
    if (common::MarkRead(me, index, receivers, /*countIt=*/true, t.counts)) ++filtered;
  }
  if (filtered == 0) {
    terminal::OutStr("Inga texter bortfiltrerade.\n");
    return;
  }
  terminal::OutPrintf("Filtrerade bort %s.\n", text::CountText(filtered, text::kTextWords, true).c_str());
}

void FilterCommand(std::uint16_t) { Filter(board::Program().argBuffer); }

}  // namespace kvix::reading
