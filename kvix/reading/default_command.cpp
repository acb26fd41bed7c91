// kvix/reading/default_command.cpp
#include "kvix/reading/default_command.h"

#include <string>

#include "kvix/parser/command_matching.h"
#include "kvix/parser/command_table.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"
#include "kvix/board/current_user.h"

namespace kvix::reading {
namespace {

DefaultRows& Rows() {
  static DefaultRows rows{};
  return rows;
}

bool IsRead(std::uint16_t index) {
  const auto& bits = board::CurrentUser().user.readBits;
  return bits && bits->IsRead(index);
}

}  // namespace

void LookUpDefaultRows() {
  static constexpr const char* kNames[7] = {"n\x84sta kommentar", "n\x84sta m\x94te", "n\x84sta text", "tiden",
                                            "n\x84sta valda",     "n\x84sta s\x94kta", "n\x84sta markerade"};
  for (std::size_t i = 0; i < 7; ++i) {
    std::string argument;
    Rows()[i] = parser::MatchCommand(kNames[i], parser::CommandTable(), 10, argument);
  }
}

const DefaultRows& DefaultCommandRows() { return Rows(); }

int DefaultRowIndex(DefaultRow row) { return Rows()[static_cast<std::size_t>(row)]; }

void CleanReading() {
  board::ReadingState& r = board::Reading();
  while (!r.commentStack.empty() && IsRead(r.commentStack.back())) r.commentStack.pop_back();
  while (!r.selected.Empty() && IsRead(r.selected.Head())) r.selected.Take();
  const board::SessionTables& t = board::Tables();
  if (t.currentConf == 0 || !t.current.TextList) return;
  const auto& list = *t.current.TextList;
  while (r.readingPosition < list.size() && IsRead(list[r.readingPosition])) ++r.readingPosition;
}

int DefaultCommand() {
  CleanReading();
  const board::ReadingState& r = board::Reading();
  if (!r.commentStack.empty()) return DefaultRowIndex(DefaultRow::kNextComment);
  if (!r.selected.Empty()) return DefaultRowIndex(DefaultRow::kNextSelected);
  if (!r.searched.Empty()) return DefaultRowIndex(DefaultRow::kNextSearched);
  if (!r.marked.Empty()) return DefaultRowIndex(DefaultRow::kNextMarked);
  const board::SessionTables& t = board::Tables();
  if (t.currentConf != 0 && t.counts.IsKnown(t.currentConf) && t.Unread(t.currentConf) > 0) {
    return DefaultRowIndex(DefaultRow::kNextText);
  }
  const std::uint16_t next = NextUnreadConf();
  if (next != 0 && next != t.currentConf) return DefaultRowIndex(DefaultRow::kNextConference);
  return DefaultRowIndex(DefaultRow::kTime);
}

}  // namespace kvix::reading
