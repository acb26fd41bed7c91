// kvix/reading/text_selection.cpp: "välj".
#include "kvix/reading/text_selection.h"

#include <optional>
#include <string>
#include <vector>

#include "common/conference_store.h"
#include "common/text_store.h"
#include "common/user.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"
#include "kvix/parser/word_match.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/reading/text_access.h"
#include "kvix/reading/text_list_line.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/count_text.h"
#include "kvix/text/text_case.h"
#include "kvix/text/text_trim.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

enum class Direction : std::uint8_t { kReplies, kFrom, kTo };

struct Selection {
  bool allConferences = false;
  Direction direction = Direction::kReplies;
  std::string name;
};

std::optional<Selection> ParseSelection(std::string_view argument) {
  Selection s;
  std::string_view rest = text::TrimmedView(argument);
  if (!rest.empty() && rest.front() == '*') {
    if (rest.size() > 1 && rest[1] != ' ') return std::nullopt;
    s.allConferences = true;
    rest = text::TrimmedView(rest.substr(1));
  }
  if (rest.empty()) return s;
  if (rest.front() != '<' && rest.front() != '>') return std::nullopt;
  s.direction = rest.front() == '<' ? Direction::kFrom : Direction::kTo;
  s.name = std::string(text::TrimmedView(rest.substr(1)));
  if (s.name.empty()) s.direction = Direction::kReplies;
  return s;
}

bool Wanted(const common::TextHeader& h, const Selection& s) {
  const board::CurrentUserState& me = board::CurrentUser();
  switch (s.direction) {
    case Direction::kFrom: return parser::StrMatch(h.AuthorName, s.name);
    case Direction::kTo: return parser::StrMatch(h.ToName, s.name);
    case Direction::kReplies:
      if (h.ParentAuthor != 0) return h.ParentAuthor == me.number;
      // A reply from outside the board names its addressee only.
      return !h.ToName.empty() && text::StrICmp(h.ToName, me.user.record.RealName) == 0;
  }
  return false;
}

std::vector<std::uint16_t> TextListOf(std::uint16_t c) {
  board::SessionTables& t = board::Tables();
  if (c == t.currentConf) return t.current.TextList.value_or(std::vector<std::uint16_t>{});
  common::ConferenceRecord record;
  if (board::BoardConferences().LoadConf(c, record, common::kConfTextList) != 0) return {};
  std::vector<std::uint16_t> list = record.TextList.value_or(std::vector<std::uint16_t>{});
  board::BoardConferences().ucSaveConf(c, record, true);
  return list;
}

bool IsUnread(std::uint16_t index) {
  const common::User& u = board::CurrentUser().user;
  return u.readBits && !u.readBits->IsRead(index);
}

bool QueueFull() { return board::Reading().selected.Left() >= kSelectedQueueSize; }

// False when the walk must stop (a count gone wrong, a full queue, an abort).
bool SelectIn(std::uint16_t c, const Selection& s, std::uint32_t& taken) {
  ComputeCounts(c);
  const board::SessionTables& t = board::Tables();
  if (!t.counts.IsKnown(c)) return true;
  if (t.Unread(c) < 0) {
    terminal::OutPrintf("\nError: Cn = '%d', nRead[Cn] = '%d', nMsgs[Cn] = '%d'\r\n", c,
                        static_cast<int>(t.counts.nRead[c]), static_cast<int>(t.counts.nMsgs[c]));
    return false;
  }
  if (t.Unread(c) == 0) return true;
  const std::vector<std::uint16_t> list = TextListOf(c);
  const std::size_t start = c == t.currentConf ? std::min(board::Reading().readingPosition, list.size()) : 0;
  const board::BoardData& b = board::Board();
  for (std::size_t i = start; i < list.size(); ++i) {
    if (terminal::ProcessOutput().State().outputAborted) return false;
    const std::uint16_t index = list[i];
    if (!IsUnread(index) || index >= b.system.record.TextCount || b.system.git.GitNumber(index).deleted) continue;
    common::TextHeader h;
    if (!board::BoardTexts().mGetHeader(index, h, common::kTextHeader) || !Wanted(h, s)) continue;
    // A member without the read right (an obligatory conference, a text
    // also sent to a closed one) would see the author and subject of a text
    // the display then refuses.
    if (!MayReadText(index)) continue;
    if (QueueFull()) return false;
    if (taken == 0) terminal::OutStr("\n\n");
    board::Reading().selected.Add(index);
    ++taken;
    PrintListLine(h);
  }
  return true;
}

}  // namespace

void Select(std::string_view argument) {
  board::ReadingState& r = board::Reading();
  if (!r.selected.Empty() && text::TrimmedView(argument).empty()) {
    terminal::OutStr("Avbryter välj.\n"_cp437);
    r.selected.Clear();
    return;
  }
  const std::optional<Selection> s = ParseSelection(argument);
  if (!s) {
    terminal::OutErrPrintf("%s", "Ogiltigt argument.\n");
    return;
  }
  const std::string name = s->name.empty() ? board::Board().names.Name(board::CurrentUser().number) : s->name;
  terminal::OutPrintf("Väljer texter %s %s..."_cp437, s->direction == Direction::kFrom ? "från"_cp437 : "till",
                      name.c_str());
  std::uint32_t taken = 0;
  if (s->allConferences) {
    board::BoardConferences().OpenConfFiles();
    const std::vector<std::uint16_t> members =
        board::CurrentUser().user.memberList.value_or(std::vector<std::uint16_t>{});
    for (std::uint16_t c : members)
      if (!SelectIn(c, *s, taken)) break;
    board::BoardConferences().CloseConfFiles();
  } else if (board::Tables().currentConf != 0) {
    SelectIn(board::Tables().currentConf, *s, taken);
  }
  if (taken == 0) {
    terminal::OutNewline();
    terminal::OutLine("Inga texter valda.");
    return;
  }
  r.commentStack.clear();
  r.searched.Clear();
  terminal::OutPrintf("\nValde %s.\n", text::CountText(taken, text::kTextWords, true).c_str());
}

void SelectCommand(std::uint16_t) { Select(board::Program().argBuffer); }

}  // namespace kvix::reading
