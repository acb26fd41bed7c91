// The family of commands that show one text, told apart by their command row's
// argument: "läsa", "igen", "nästa text", "nästa kommentar", "återse
// kommenterade", "återse första", "återse senaste", "nästa valda", "hela",
// "nästa sökta", "nästa markerade", and the question of "alla". What holds in
// it is stated in read_commands.h.
#include "kvix/reading/read_commands.h"

#include "kvix/board/board_store.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/dialogues.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/reading/default_command.h"
#include "kvix/reading/reading_order.h"
#include "kvix/reading/text_access.h"
#include "kvix/reading/tree_walk.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

void Say(const char* message) { terminal::OutErrPrintf("%s", message); }

void ShowAsIs(std::int32_t index) {
  if (index < 0) return;
  ShowText(static_cast<std::uint16_t>(index), DisplayRequest{}, /*markRead=*/false);
}

void Pick(std::uint16_t index, bool markRead) {
  board::Reading().lastPicked = index;
  ShowText(index, DisplayRequest{}, markRead);
}

void ReadGiven(const DisplayRequest& request) {
  int index = -1;
  if (!parser::getArg("L", {&index}) || index < 0) return;
  ShowText(static_cast<std::uint16_t>(index), request, /*markRead=*/false);
}

void Again() {
  const std::int32_t current = board::Reading().currentText;
  if (current == board::kNoText) return Say("Du måste läsa en text först.\n"_cp437);
  ShowAsIs(current);
}

void NextText() {
  board::ResetReading(false);
  CleanReading();
  if (!HasUnreadHere()) return Say("Det finns inga olästa texter i mötet.\n"_cp437);
  board::ReadingState& r = board::Reading();
  const std::uint16_t index = (*board::Tables().current.TextList)[r.readingPosition];
  board::Reading().lastPicked = index;
  // A text the display refuses (a damaged header) stays unread, but the
  // position passes it for this session, so RETURN cannot offer it again and
  // again.
  if (!ShowText(index, DisplayRequest{}, /*markRead=*/true)) ++r.readingPosition;
}

void NextComment() {
  auto& stack = board::Reading().commentStack;
  while (!stack.empty() && TextGone(stack.back())) stack.pop_back();
  if (stack.empty()) return Say("Det finns inga olästa kommentarer.\n"_cp437);
  const std::uint16_t index = stack.back();
  stack.pop_back();
  Pick(index, /*markRead=*/true);
}

void NextInQueue(board::TextQueue& queue, const char* emptyMessage, bool markRead) {
  while (!queue.Empty() && TextGone(queue.Head())) queue.Take();
  if (queue.Empty()) return Say(emptyMessage);
  const std::uint16_t index = queue.Head();
  queue.Take();
  Pick(index, markRead);
}

// "återse kommenterade": the current text's `Parent`, told apart from a
// text that comments nothing and from one whose commented text is gone.
void Commented() {
  const board::ReadingState& r = board::Reading();
  if (r.commentedText != board::kNoText && !TextGone(r.commentedText)) return ShowAsIs(r.commentedText);
  const std::optional<FetchedText> current =
      r.currentText == board::kNoText ? std::nullopt : FetchText(static_cast<std::uint16_t>(r.currentText));
  const bool isComment = current && (!current->header.ToName.empty() || current->header.Parent != common::kNoParent);
  Say(isComment ? "Texten är raderad.\n"_cp437 : "Texten är ingen kommentar.\n"_cp437);
}

void Root() {
  const std::int32_t current = board::Reading().currentText;
  if (current == board::kNoText) return Say("Texten är ingen kommentar.\n"_cp437);
  ShowAsIs(TreeRoot(static_cast<std::uint16_t>(current)));
}

void LastPicked() {
  const std::int32_t last = board::Reading().lastPicked;
  if (last == board::kNoText || TextGone(last)) return Say("Texten finns inte.\n");
  ShowAsIs(last);
}

}  // namespace

void ReadCommand(std::uint16_t arg) {
  board::ReadingState& r = board::Reading();
  switch (static_cast<ReadKind>(arg)) {
    case ReadKind::kRead: return ReadGiven(DisplayRequest{});
    case ReadKind::kAgain: return Again();
    case ReadKind::kNextText: return NextText();
    case ReadKind::kNextComment: return NextComment();
    case ReadKind::kCommented: return Commented();
    case ReadKind::kRoot: return Root();
    case ReadKind::kLastPicked: return LastPicked();
    case ReadKind::kNextSelected:
      return NextInQueue(r.selected, "Det finns inga valda texter.\n", /*markRead=*/true);
    case ReadKind::kWhole:
      return ReadGiven(DisplayRequest{.fullHeader = true, .bodyOnly = false, .isoDates = true, .noPaging = true});
    case ReadKind::kNextSearched:
      return NextInQueue(r.searched, "Det finns inga sökta texter.\n"_cp437, /*markRead=*/true);
    case ReadKind::kNextMarked:
      return NextInQueue(r.marked, "Det finns inga markerade texter.\n", /*markRead=*/false);
    case ReadKind::kReadAll: break;
  }
  Say("Långnäsa!\n"_cp437);
}

std::optional<std::uint16_t> AskReadAll() {
  int conference = -1;
  if (!parser::getArg("A", {&conference})) return std::nullopt;
  if (!parser::YesNo("Vill du läsa alla olästa texter?"_cp437, 1, 1)) return std::nullopt;
  if (conference < 0) return 0;
  const auto wanted = static_cast<std::uint16_t>(conference);
  if (wanted != board::Tables().currentConf) GoToConf(wanted, /*quiet=*/true);
  if (board::Tables().currentConf != wanted) return std::nullopt;
  return wanted;
}

}  // namespace kvix::reading
