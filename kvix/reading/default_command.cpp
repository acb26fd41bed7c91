// What a plain RETURN at the prompt does. What holds in it is stated in
// default_command.h.
#include "kvix/reading/default_command.h"

#include <string>

#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"
#include "kvix/parser/command_matching.h"
#include "kvix/parser/command_table.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/reading/text_access.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

DefaultRows& Rows() {
  static DefaultRows rows{};
  return rows;
}

// Needs no reading: read already, gone, or no longer readable by the user.
bool Done(std::uint16_t index) { return TextIsRead(index) || TextGone(index) || !MayReadText(index); }

// The read bit alone decides for the searched and marked queues: their
// commands show a text again whether it was read or not, so only texts that
// are gone leave them here.
void DropGone(board::TextQueue& queue) {
  while (!queue.Empty() && TextGone(queue.Head())) queue.Take();
}

}  // namespace

bool HasUnreadHere() {
  const board::SessionTables& t = board::Tables();
  if (t.currentConf == 0 || !t.counts.IsKnown(t.currentConf) || t.Unread(t.currentConf) <= 0) return false;
  // The counts and the list agree unless the store was changed under the
  // session; a count with nothing left to show must not make read-all mode
  // offer "nästa text" for ever.
  return t.current.TextList && board::Reading().readingPosition < t.current.TextList->size();
}

void LookUpDefaultRows() {
  static constexpr const char* kNames[7] = {
      "nästa kommentar"_cp437, "nästa möte"_cp437,  "nästa text"_cp437,       "tiden",
      "nästa valda"_cp437,     "nästa sökta"_cp437, "nästa markerade"_cp437};
  for (std::size_t i = 0; i < 7; ++i) {
    std::string argument;
    Rows()[i] = parser::MatchCommand(kNames[i], parser::CommandTable(), 10, argument);
  }
}

const DefaultRows& DefaultCommandRows() { return Rows(); }

int DefaultRowIndex(DefaultRow row) { return Rows()[static_cast<std::size_t>(row)]; }

void CleanReading() {
  board::ReadingState& r = board::Reading();
  while (!r.commentStack.empty() && Done(r.commentStack.back())) r.commentStack.pop_back();
  while (!r.selected.Empty() && Done(r.selected.Head())) r.selected.Take();
  DropGone(r.searched);
  DropGone(r.marked);
  const board::SessionTables& t = board::Tables();
  if (t.currentConf == 0 || !t.current.TextList) return;
  const auto& list = *t.current.TextList;
  while (r.readingPosition < list.size() && TextIsRead(list[r.readingPosition])) ++r.readingPosition;
}

int DefaultCommand() {
  CleanReading();
  const board::ReadingState& r = board::Reading();
  if (!r.commentStack.empty()) return DefaultRowIndex(DefaultRow::kNextComment);
  if (!r.selected.Empty()) return DefaultRowIndex(DefaultRow::kNextSelected);
  if (!r.searched.Empty()) return DefaultRowIndex(DefaultRow::kNextSearched);
  if (!r.marked.Empty()) return DefaultRowIndex(DefaultRow::kNextMarked);
  const board::SessionTables& t = board::Tables();
  if (HasUnreadHere()) return DefaultRowIndex(DefaultRow::kNextText);
  const std::uint16_t next = NextUnreadConf();
  if (next != 0 && next != t.currentConf) return DefaultRowIndex(DefaultRow::kNextConference);
  return DefaultRowIndex(DefaultRow::kTime);
}

}  // namespace kvix::reading
