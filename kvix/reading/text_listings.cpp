// kvix/reading/text_listings.cpp: the "lista" commands over texts.
#include "kvix/reading/text_listings.h"

#include <span>
#include <string>
#include <vector>

#include "common/user.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"
#include "kvix/reading/text_list_line.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/text_trim.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

// Lists texts from the current conference or from one of the two reading queues. cmdListMsgs turns
// the argument into one filter, announces it and picks the lister for the kind; the lister walks
// its indexes and leaves fetching, filtering and printing to ListLine. The walks ask Aborted
// before each text, so an abort takes effect between two lines.
bool Aborted() { return terminal::ProcessOutput().State().outputAborted; }

void Announce(const ListFilter& filter) {
  switch (filter.kind) {
    case ListFilter::Kind::kNone: return;
    case ListFilter::Kind::kFrom:
      terminal::OutPrintf("Söker efter texter från '%s'...\n\n"_cp437, filter.text.c_str());
      return;
    case ListFilter::Kind::kTo:
      terminal::OutPrintf("Söker efter texter till '%s'...\n\n"_cp437, filter.text.c_str());
      return;
    case ListFilter::Kind::kSubject:
      terminal::OutPrintf("Söker efter '%s'...\n\n"_cp437, filter.text.c_str());
      return;
  }
}

// Returns a reference, not a copy. The static empty list gives it something lasting to refer to
// when no conference is open or its list is not loaded.
const std::vector<std::uint16_t>& CurrentList() {
  static const std::vector<std::uint16_t> kNone;
  const board::SessionTables& t = board::Tables();
  return t.currentConf != 0 && t.current.TextList ? *t.current.TextList : kNone;
}

void ListNewestFirst(const ListFilter& filter) {
  const std::vector<std::uint16_t>& list = CurrentList();
  if (list.empty()) {
    terminal::OutStr("Det finns inga texter i mötet.\n"_cp437);
    return;
  }
  // The test decrements before the body runs, so a list of 3 visits 2, 1, 0 and the unsigned index
  // is never used below zero.
  for (std::size_t i = list.size(); i-- > 0 && !Aborted();) ListLine(list[i], filter);
}

void ListUnread(const ListFilter& filter) {
  const std::vector<std::uint16_t>& list = CurrentList();
  const common::User& me = board::CurrentUser().user;
  bool any = false;
  // A reading position at or past the end runs no rounds and leads to the message below.
  for (std::size_t i = board::Reading().readingPosition; i < list.size() && !Aborted(); ++i) {
    if (!me.readBits || me.readBits->IsRead(list[i])) continue;
    // Set before the filter is applied: unread texts that the filter drops still count, so the
    // message does not deny that they exist.
    any = true;
    ListLine(list[i], filter);
  }
  if (!any) terminal::OutStr("Det finns inga olästa texter i mötet.\n"_cp437);
}

void ListQueue(const board::TextQueue& queue, const char* emptyMessage, const ListFilter& filter) {
  // Only an empty queue gives the message; a queue whose texts all fail the filter prints no
  // lines.
  if (queue.Empty()) {
    terminal::OutStr(emptyMessage);
    return;
  }
  // A copy: a listing that pages may not see the queue change under it.
  const std::vector<std::uint16_t> entries(queue.Waiting().begin(), queue.Waiting().end());
  for (std::uint16_t index : entries) {
    if (Aborted()) break;
    ListLine(index, filter);
  }
}

}  // namespace

void cmdListMsgs(ListKind kind, std::string_view argument) {
  // Trimming comes first because ParseListFilter looks at the first character: a blank before "<"
  // would make a subject search of it. The filter owns its text and does not depend on the
  // argument buffer afterwards.
  const ListFilter filter = ParseListFilter(text::TrimmedView(argument));
  Announce(filter);
  switch (kind) {
    case ListKind::kAll: ListNewestFirst(filter); return;
    case ListKind::kUnread: ListUnread(filter); return;
    case ListKind::kSelected: ListQueue(board::Reading().selected, "Det finns inga valda texter.\n", filter); return;
    case ListKind::kSearched:
      ListQueue(board::Reading().searched, "Det finns inga sökta texter.\n"_cp437, filter);
      return;
  }
  terminal::OutStr("cmdListMsgs() error, unknown flag.\n");
}

// The cast checks nothing. A value such as 7 fits the enum's 16-bit type, matches no case and ends
// at the error message in cmdListMsgs.
void ListMsgsCommand(std::uint16_t arg) { cmdListMsgs(static_cast<ListKind>(arg), board::Program().argBuffer); }

}  // namespace kvix::reading
